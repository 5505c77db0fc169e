/*
 * Turns a ReportOutline into one HTML page and returns it as UTF-8 bytes. RenderReportHtml writes
 * the head with the inline style sheet and the title, then a numbered contents list linking to
 * each section's anchor, then each section with its heading and blocks. AppendBlock hands each
 * block to the writer for its kind. The field and table writers pass project texts through Shown
 * and fixed labels and headers through Escaped. Every writer appends to one QString passed by
 * reference, so the order of calls is the order of the page.
 */
#include "reporthtml.h"

#include "map/mappainter.h"
#include "report/reportcells.h"

#include <QGuiApplication>

namespace trellim {

namespace {

// The print rules live here. Each section after the first starts a new page. A thead shown as
// table-header-group repeats the header row on every printed page. Rows are kept from splitting
// across pages. The warning, error and group classes are the ones ToneClass emits.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 10pt; color: #1a1a1a; margin: 2em; max-width: 60em; }
h1 { font-size: 18pt; margin: 0 0 .6em; }
h2 { font-size: 14pt; margin: 0 0 .6em; padding-bottom: .2em; border-bottom: 2px solid #3a5f8a; color: #1f3c5e; }
h3 { font-size: 11pt; margin: 1.2em 0 .3em; color: #1f3c5e; }
p { margin: .3em 0 .6em; }
p.warning { color: #7a4a00; font-weight: bold; }
p.error { color: #a40000; font-weight: bold; }
nav ol { margin: .2em 0 1.5em; padding-left: 1.6em; }
section + section { break-before: page; page-break-before: always; }
figure.map { margin: .5em 0 1em; }
table { border-collapse: collapse; width: 100%; margin: .3em 0 1em; }
th, td { border: 1px solid #b8c2cc; padding: 2px 6px; text-align: left; vertical-align: top; }
thead { display: table-header-group; }
thead th { background: #dde6ef; }
tr { break-inside: avoid; page-break-inside: avoid; }
tbody tr:nth-child(even) td { background: #f5f7f9; }
tr.warning td { background: #fff3d4; }
tr.error td { background: #fde0e0; }
tr.group th { background: #eef2f6; padding-top: 4px; }
table.fields { width: auto; }
table.fields th, table.fields td { border: none; background: none; padding: 1px 1.5em 1px 0; }
table.fields th { font-weight: normal; color: #4a4a4a; }
@page { margin: 15mm; }
@media print { body { margin: 0; max-width: none; } }
)";

// Escapes only and never shortens; it is used for titles, labels, headers and subheadings.
QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A text of the project: a table cell, a field's value, a paragraph.
QString Shown(const QString& text)
{
    // The text is cut before it is escaped, so the cut counts the text's own characters and can
    // never split an entity such as &amp;.
    return CutToFit(text, LongestReportText).toHtmlEscaped();
}

// The attribute starts with a blank so it can follow the tag name directly, as in "<tr" + "
// class=\"warning\"". Plain gives an empty string and a bare tag.
QString ToneClass(RowTone tone)
{
    switch (tone) {
    case RowTone::Warning:
        return QStringLiteral(" class=\"warning\"");
    case RowTone::Error:
        return QStringLiteral(" class=\"error\"");
    case RowTone::Group:
        return QStringLiteral(" class=\"group\"");
    case RowTone::Plain:
        break;
    }
    return {};
}

// One row per label and value pair, with the label as the row's header cell.
void AppendFields(QString& html, const ReportFields& fields)
{
    html += QStringLiteral("<table class=\"fields\"><tbody>\n");
    for (const auto& [label, value] : fields)
        html += QStringLiteral("<tr><th scope=\"row\">%1</th><td>%2</td></tr>\n").arg(Escaped(label), Shown(value));
    html += QStringLiteral("</tbody></table>\n");
}

void AppendTable(QString& html, const ReportTable& table)
{
    html += QStringLiteral("<table>\n");
    // Widths are written only when there is one percent per header column. Otherwise the colgroup
    // is left out and the columns size themselves.
    if (table.ColumnPercents.size() == table.Header.size()) {
        html += QStringLiteral("<colgroup>");
        for (const int percent : table.ColumnPercents)
            html += QStringLiteral("<col style=\"width:%1%\">").arg(percent);
        html += QStringLiteral("</colgroup>\n");
    }
    html += QStringLiteral("<thead><tr>");
    for (const QString& title : table.Header)
        html += QStringLiteral("<th>") + Escaped(title) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (qsizetype r = 0; r < table.Rows.size(); ++r) {
        // Rows beyond the end of Tones count as Plain, so Tones may be shorter than Rows or empty.
        const RowTone tone = table.Tones.value(r, RowTone::Plain);
        html += QStringLiteral("<tr") + ToneClass(tone) + u'>';
        // A group row shows only its first cell, spanning every header column. An empty row gives
        // an empty heading cell through value(0).
        if (tone == RowTone::Group) {
            html += QStringLiteral("<th colspan=\"%1\">%2</th></tr>\n")
                        .arg(table.Header.size())
                        .arg(Shown(table.Rows.at(r).value(0)));
            continue;
        }
        // Other rows write their cells as given, with no padding or cutting to the header's count.
        for (const QString& cell : table.Rows.at(r))
            html += QStringLiteral("<td>") + Shown(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody></table>\n");
}

void AppendBlock(QString& html, const ReportBlock& block)
{
    switch (block.Type) {
    case ReportBlock::Kind::Subheading:
        html += QStringLiteral("<h3>%1</h3>\n").arg(Escaped(block.Text));
        break;
    case ReportBlock::Kind::Paragraph:
        html += QStringLiteral("<p%1>%2</p>\n").arg(ToneClass(block.Tone), Shown(block.Text));
        break;
    case ReportBlock::Kind::Fields:
        AppendFields(html, block.Fields);
        break;
    case ReportBlock::Kind::Table:
        AppendTable(html, block.Table);
        break;
    // A null Picture gives the sentence instead of the SVG. So does an application that is not a
    // QGuiApplication, and so does no application at all, since qobject_cast of a null instance is
    // null.
    case ReportBlock::Kind::Picture:
        // The picture measures its texts, which needs the fonts of a GUI application.
        if (block.Picture && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            html += QStringLiteral("<figure class=\"map\">") + QString::fromUtf8(MapInlineSvg(*block.Picture))
                    + QStringLiteral("</figure>\n");
        else
            html += QStringLiteral("<p>The picture is drawn by trellim-cli map.</p>\n");
        break;
    }
}

} // namespace

QByteArray RenderReportHtml(const ReportOutline& outline)
{
    QString html;
    // Room is reserved once up front, because a large report grows through many small appends.
    html.reserve(256 * 1024);
    // The title is escaped for both the window title and the h1. The style sheet is taken as
    // Latin-1 text.
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
            + Escaped(outline.Title) + QStringLiteral("</title>\n<style>") + QLatin1String(kStyle)
            + QStringLiteral("</style>\n</head>\n<body>\n<h1>") + Escaped(outline.Title) + QStringLiteral("</h1>\n");
    html += QStringLiteral("<nav><ol>\n");
    for (const ReportSection& section : outline.Sections)
        html += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n").arg(section.Anchor, Escaped(section.Title));
    html += QStringLiteral("</ol></nav>\n");
    // The contents links and the section ids both come from Anchor, so each link finds its
    // section.
    for (const ReportSection& section : outline.Sections) {
        html += QStringLiteral("<section id=\"%1\">\n<h2>%2</h2>\n").arg(section.Anchor, Escaped(section.Title));
        for (const ReportBlock& block : section.Blocks)
            AppendBlock(html, block);
        html += QStringLiteral("</section>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

} // namespace trellim
