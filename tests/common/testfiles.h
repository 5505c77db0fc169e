#pragma once

// Files in tests: reading and writing them whole, and builders for the three
// project documents, as text, so that a test states only the values it is
// about. A file a test cannot write is a broken test machine, not a finding:
// the program stops with the path.

#include "defaultpargen.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace trellim::fixtures {

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef TRELLIM_TEST_DATA
// A file of tests/data/documents.
inline QString Fixture(const char* name)
{
    return QStringLiteral(TRELLIM_TEST_DATA "/documents/") + QLatin1String(name);
}
#endif

// Creates or replaces the file with bytes.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Element (or attribute) name -> text; std::nullopt leaves it out.
using Overrides = QMap<QString, std::optional<QString>>;

using Row = QList<std::pair<QString, QString>>;

// A complete var.xml row: Index 8192 + i, device 192.168.1.(i % 256), address i.
inline Row StandardRow(int i)
{
    return {{QStringLiteral("Index"), QString::number(8192 + i)},
            {QStringLiteral("IP_Add_B1"), QStringLiteral("192")},
            {QStringLiteral("IP_Add_B2"), QStringLiteral("168")},
            {QStringLiteral("IP_Add_B3"), QStringLiteral("1")},
            {QStringLiteral("IP_Add_B4"), QString::number(i % 256)},
            {QStringLiteral("Address_Word"), QString::number(i)},
            {QStringLiteral("Quantity"), QStringLiteral("1")},
            {QStringLiteral("Read_Write"), QStringLiteral("0")},
            {QStringLiteral("Mnemonic"), QStringLiteral("Var%1").arg(i)}};
}

// The row with one attribute changed, or left out when text is nullopt.
inline Row WithAttribute(Row row, const QString& name, const std::optional<QString>& text)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (row[i].first == name) {
            if (text)
                row[i].second = *text;
            else
                row.removeAt(i);
            return row;
        }
    }
    if (text)
        row.append({name, *text});
    return row;
}

inline QByteArray VarXml(const QList<Row>& rows)
{
    QString xml = QStringLiteral("<C_TO_Customer_Protocol>");
    for (const Row& row : rows) {
        xml += QStringLiteral("<row");
        for (const auto& [name, value] : row)
            xml += QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
        xml += QStringLiteral("/>");
    }
    xml += QStringLiteral("</C_TO_Customer_Protocol>");
    return xml.toUtf8();
}

inline QList<Row> StandardRows(int count)
{
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << StandardRow(i);
    return rows;
}

inline QString Element(const QString& name, const Overrides& overrides, const QString& text)
{
    const auto found = overrides.constFind(name);
    if (found != overrides.constEnd() && !found->has_value())
        return {};
    const QString value = found != overrides.constEnd() ? **found : text;
    return QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
}

// A full pdo.xml as the PDO dialog writes it: every word cell empty, every
// Delta_Send "1000", every dimension "3", plus the filler words 5 to 8.
// An override of a PDO element's name (or of PDO_Setting) with nullopt
// leaves that element out. "ComboBox" sets every PDO's selector,
// "Recive_PDO1/ComboBox" one PDO's.
inline QByteArray PdoXml(const Overrides& overrides = {})
{
    const bool noRoot = overrides.contains(QStringLiteral("PDO_Setting"))
                        && !overrides.value(QStringLiteral("PDO_Setting")).has_value();
    QString xml = noRoot ? QStringLiteral("<Other_Setting>") : QStringLiteral("<PDO_Setting>");
    for (const bool transmit : {true, false}) {
        for (int n = 1; n <= 4; ++n) {
            const QString pdo =
                (transmit ? QStringLiteral("Trasmite_PDO") : QStringLiteral("Recive_PDO")) + QString::number(n);
            if (overrides.contains(pdo) && !overrides.value(pdo).has_value())
                continue;
            const QString prefix = (transmit ? QStringLiteral("TP") : QStringLiteral("RP")) + QString::number(n);
            xml += QStringLiteral("<%1>").arg(pdo);
            const QString comboBox = pdo + QStringLiteral("/ComboBox");
            const QString comboBoxText = n <= 2 ? QStringLiteral("0") : QString();
            xml += overrides.contains(comboBox)
                       ? Element(QStringLiteral("ComboBox"), {{QStringLiteral("ComboBox"), overrides.value(comboBox)}},
                                 comboBoxText)
                       : Element(QStringLiteral("ComboBox"), overrides, comboBoxText);
            const int words = n <= 2 ? 8 : 4;
            for (int w = 1; w <= words; ++w) {
                const QString word = prefix + QStringLiteral("_W") + QString::number(w);
                const QString filler = w > 4 ? QStringLiteral("0") : QString();
                for (int b = 1; b <= 4; ++b)
                    xml += Element(word + QStringLiteral("_Add_Dev_IP_B") + QString::number(b), overrides, filler);
                xml += Element(word + QStringLiteral("_Add_Data"), overrides, filler);
                xml += Element(word + QStringLiteral("_Add_Mnemonic"), overrides, QString());
                if (transmit && w <= 4)
                    xml += Element(word + QStringLiteral("_Delta_Send"), overrides, QStringLiteral("1000"));
            }
            xml += Element(prefix + QStringLiteral("_Dimension"), overrides, QStringLiteral("3"));
            xml += QStringLiteral("</%1>").arg(pdo);
        }
    }
    xml += noRoot ? QStringLiteral("</Other_Setting>") : QStringLiteral("</PDO_Setting>");
    return xml.toUtf8();
}

// Every word of every PDO in use: a device address, a register and a
// mnemonic each (the largest project, for benchmarks).
inline Overrides EveryPdoWordMapped()
{
    Overrides cells;
    for (const char* kind : {"TP", "RP"}) {
        for (int n = 1; n <= 4; ++n) {
            for (int w = 1; w <= 4; ++w) {
                const QString word = QStringLiteral("%1%2_W%3").arg(QLatin1String(kind)).arg(n).arg(w);
                for (int b = 1; b <= 4; ++b)
                    cells.insert(word + QStringLiteral("_Add_Dev_IP_B%1").arg(b), QString::number(10 + b));
                cells.insert(word + QStringLiteral("_Add_Data"), QStringLiteral("$%1").arg(n * 100 + w, 0, 16));
                cells.insert(word + QStringLiteral("_Add_Mnemonic"), QStringLiteral("Word %1").arg(w));
            }
        }
    }
    return cells;
}

// PdoXml overrides for a pdo.xml with a mix of what users type: full and
// partial addresses, "$", "0x" and decimal numbers, accents and CJK in
// mnemonics, an empty Delta_Send, dimensions 0, 1, 2, 7 and "x", selector
// values 2, 9 and "$1".
inline Overrides MixedPdoOverrides()
{
    Overrides overrides;
    const auto word = [&overrides](const QString& prefix, int w, const QStringList& address, const QString& data,
                                   const QString& mnemonic = QString()) {
        const QString name = prefix + QStringLiteral("_W") + QString::number(w);
        for (int b = 0; b < address.size(); ++b)
            overrides[name + QStringLiteral("_Add_Dev_IP_B") + QString::number(b + 1)] = address[b];
        overrides[name + QStringLiteral("_Add_Data")] = data;
        if (!mnemonic.isNull())
            overrides[name + QStringLiteral("_Add_Mnemonic")] = mnemonic;
    };
    word(QStringLiteral("TP1"), 1, {"192", "168", "1", "125"}, QStringLiteral("$FFFF"),
         QString::fromUtf8("Température"));
    overrides[QStringLiteral("TP1_W1_Delta_Send")] = QStringLiteral("0x10");
    word(QStringLiteral("TP1"), 2, {"10", "0", "0", "1"}, QStringLiteral("31"));
    word(QStringLiteral("TP2"), 3, {"192", "168", "1", "125"}, QStringLiteral("100"), QStringLiteral("Pressure"));
    word(QStringLiteral("TP3"), 4, {"10", "1", "2", "3"}, QStringLiteral("7"));
    overrides[QStringLiteral("TP3_W4_Delta_Send")] = QString();
    word(QStringLiteral("RP1"), 1, {"172", "16", "0", "9"}, QStringLiteral("0"), QString::fromUtf8("Valve 温度"));
    word(QStringLiteral("RP2"), 2, {"172", "16", "0", "10"}, QStringLiteral("65535"), QStringLiteral("Motor"));
    overrides[QStringLiteral("RP3_W1_Add_Mnemonic")] = QStringLiteral("r3");
    for (int b = 1; b <= 4; ++b)
        overrides[QStringLiteral("RP4_W4_Add_Dev_IP_B%1").arg(b)] = QString::number(b);
    overrides[QStringLiteral("Trasmite_PDO1/ComboBox")] = QStringLiteral("2");
    overrides[QStringLiteral("Trasmite_PDO2/ComboBox")] = QStringLiteral("9");
    overrides[QStringLiteral("Recive_PDO1/ComboBox")] = QStringLiteral("$1");
    const QList<std::pair<QString, QString>> dimensions = {{"TP1", "7"}, {"TP2", "1"}, {"TP3", "0"}, {"TP4", "x"},
                                                           {"RP1", "0"}, {"RP2", "2"}, {"RP4", "1"}};
    for (const auto& [prefix, dimension] : dimensions)
        overrides[prefix + QStringLiteral("_Dimension")] = dimension;
    return overrides;
}

// pargen.xml with the tool's defaults; an override of General_Parameter with
// nullopt renames the root.
inline QByteArray PargenXml(const Overrides& overrides = {})
{
    // The elements and texts of the one default document.
    static const QList<std::pair<QString, QString>> defaults = [] {
        QList<std::pair<QString, QString>> elements;
        static const QRegularExpression element(QStringLiteral("<(\\w+)>([^<]*)</\\1>"));
        for (const QRegularExpressionMatch& match : element.globalMatch(QString::fromUtf8(kDefaultPargenBytes)))
            elements.append({match.captured(1), match.captured(2)});
        return elements;
    }();
    const bool noRoot = overrides.contains(QStringLiteral("General_Parameter"))
                        && !overrides.value(QStringLiteral("General_Parameter")).has_value();
    const QString root = noRoot ? QStringLiteral("General_Parameters") : QStringLiteral("General_Parameter");
    QString xml = QStringLiteral("<%1>").arg(root);
    for (const auto& [name, value] : defaults)
        xml += Element(name, overrides, value);
    xml += QStringLiteral("</%1>").arg(root);
    return xml.toUtf8();
}

// The documents of a project folder; nullopt leaves the file out. By
// default a clean project of three SDO rows with its bin folder.
struct ProjectDocuments {
    std::optional<QByteArray> pargen = PargenXml();
    std::optional<QByteArray> var = VarXml(StandardRows(3));
    std::optional<QByteArray> pdo = PdoXml();
    bool bin = true;
};

// Writes project into dir's folder "project" and returns that folder.
inline QString WriteProject(const QTemporaryDir& dir, const ProjectDocuments& project)
{
    const QString folder = dir.filePath(QStringLiteral("project"));
    QDir().mkpath(project.bin ? folder + QStringLiteral("/bin") : folder);
    if (project.pargen)
        WriteFile(folder + QStringLiteral("/pargen.xml"), *project.pargen);
    if (project.var)
        WriteFile(folder + QStringLiteral("/var.xml"), *project.var);
    if (project.pdo)
        WriteFile(folder + QStringLiteral("/pdo.xml"), *project.pdo);
    return folder;
}

} // namespace trellim::fixtures
