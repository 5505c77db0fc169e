#pragma once

// A var.xml of 30 MB that the readers still take (18,000 rows, below their
// node limit, each with a mnemonic of 1,550 characters): the problems
// panel's benchmarks check it.

#include "../tests/common/testfiles.h"

namespace trellim::bench {

inline QByteArray LargeVarXml()
{
    QList<fixtures::Row> rows = fixtures::StandardRows(18000);
    const QString padding(1550, u'x');
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] =
            fixtures::WithAttribute(rows[i], QStringLiteral("Mnemonic"), QStringLiteral("Var%1 ").arg(i) + padding);
    return fixtures::VarXml(rows);
}

} // namespace trellim::bench
