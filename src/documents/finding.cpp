#include "finding.h"

namespace trellim {

QString Finding::Place() const
{
    QString place = Document;
    if (Row > 0)
        place += QStringLiteral(" row ") + QString::number(Row);
    if (Pdo > 0) {
        place += (Direction == PdoDirection::Transmit ? QStringLiteral(" transmit PDO ") : QStringLiteral(" receive PDO "))
                 + QString::number(Pdo);
        if (Word > 0)
            place += QStringLiteral(" word ") + QString::number(Word);
    }
    return place;
}

} // namespace trellim
