#include "reportpdf.h"

#include "map/mappainter.h"
#include "report/reportcells.h"
#include "report/reportmapband.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

namespace trellim {

namespace {

const QColor kText(0x1a, 0x1a, 0x1a);
const QColor kHeading(0x1f, 0x3c, 0x5e);
const QColor kGrid(0xb8, 0xc2, 0xcc);
const QColor kHeaderFill(0xdd, 0xe6, 0xef);
const QColor kGroupFill(0xe6, 0xec, 0xf2);
const QColor kZebraFill(0xf3, 0xf5, 0xf7);
const QColor kMuted(0x4a, 0x4a, 0x4a);
const QColor kWarningText(0x7a, 0x4a, 0x00);
const QColor kErrorText(0xa4, 0x00, 0x00);
const QColor kWarningFill(0xff, 0xf3, 0xd4);
const QColor kErrorFill(0xfd, 0xe0, 0xe0);

// The band under the body that holds the footer: 10 mm.
double FooterBand(int dotsPerInch)
{
    return 10.0 / 25.4 * dotsPerInch;
}

QStringList FontFamilies()
{
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana"), QStringLiteral("Arial"),
            QStringLiteral("Sans Serif")};
}

// Where a band of the picture that may reach down to limit ends: above the
// boxes (and devices' titles) it would cut, unless that leaves the band
// nearly empty.
double BandEnd(const MapLayout& layout, double top, double limit)
{
    if (limit >= layout.Size.height())
        return layout.Size.height();
    double end = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (const MapBox& box : layout.Boxes) {
            // A device's box may be cut between its blocks, not through its title.
            const double bottom = box.Type == MapBox::Kind::Device
                                      ? box.Rect.top() + maplayout::LineHeight + 2 * maplayout::Padding
                                      : box.Rect.bottom();
            if (box.Rect.top() < end && bottom > end) {
                end = box.Rect.top() - 1;
                moved = true;
            }
        }
    }
    return end > top + (limit - top) / 3 ? end : limit;
}

// Where the headings and the contents' page cells are, to number the
// contents once the document is laid out.
struct DocumentMarks {
    QList<QTextCursor> Headings; // one per section, kept in place by later edits
    QTextTable* Contents = nullptr;
};

// QTextDocumentLayout scales the lengths of formats (margins, paddings) by
// the device's resolution over the screen's: the factor, measured on a cell
// whose padding is 1000.
double LayoutScale(QPaintDevice* device)
{
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.documentLayout()->setPaintDevice(device);
    QTextCursor cursor(&probe);
    QTextTableFormat format;
    format.setBorder(0);
    format.setMargin(0);
    format.setCellSpacing(0);
    format.setCellPadding(1000);
    const QTextTable* table = cursor.insertTable(1, 1, format);
    const double left =
        probe.documentLayout()->blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block()).left();
    return left > 0 ? left / 1000.0 : 1.0;
}

// How one table is set: the share of the width of each column, and how much
// text a cell of each column may show.
struct TableSetting {
    QList<double> Percents;
    QList<qsizetype> CellBudgets; // characters
    QList<qsizetype> LineLengths; // characters of an average line
};

// Appends blocks and tables at the document's end; lengths in points are
// turned into the device's dots. Each addition is one edit, laid out once.
//
// QTextDocument lays a table out in time that grows faster than its rows, so
// a long table goes in as page-sized tables, each after the first starting a
// page and each with the header row: the reader sees one table whose header
// repeats on every page.
class DocumentBuilder {
public:
    DocumentBuilder(QTextDocument& document, int dotsPerInch, double pageHeight)
        : document_(document),
          cursor_(&document),
          dpi_(dotsPerInch),
          pageHeight_(pageHeight),
          scale_(LayoutScale(document.documentLayout()->paintDevice()))
    {
        QFont font;
        font.setFamilies(FontFamilies());
        font.setPointSizeF(8.5);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        cursor_.movePosition(QTextCursor::End);
        cursor_.beginEditBlock();
    }
    ~DocumentBuilder() { cursor_.endEditBlock(); }

    // Points as the device's dots, as the layout measures.
    double Dots(double points) const { return points * dpi_ / 72.0; }
    // Points as a format's length, which the layout scales to the device.
    double Length(double points) const { return Dots(points) / scale_; }

    // A new block at the end, or the empty one that starts the document or
    // follows a table.
    void Block(const QTextBlockFormat& block, const QTextCharFormat& chars)
    {
        cursor_.movePosition(QTextCursor::End);
        if (endReusable_) {
            cursor_.setBlockFormat(block);
            cursor_.setBlockCharFormat(chars);
            cursor_.setCharFormat(chars);
        } else {
            cursor_.insertBlock(block, chars);
        }
        endReusable_ = false;
    }

    void Text(const QString& text, const QTextCharFormat& chars) { cursor_.insertText(text, chars); }

    QTextCharFormat Chars(double points, bool bold = false, const QColor& color = kText) const
    {
        QTextCharFormat format;
        format.setFontFamilies(FontFamilies());
        format.setFontPointSize(points);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        format.setForeground(color);
        return format;
    }

    QTextBlockFormat Spaced(double before, double after) const
    {
        QTextBlockFormat format;
        format.setTopMargin(Length(before));
        format.setBottomMargin(Length(after));
        return format;
    }

    void Title(const QString& text)
    {
        Block(Spaced(0, 19), Chars(17, true, kHeading));
        Text(text, Chars(17, true, kHeading));
    }

    // A section's heading; every one after the first starts a page.
    QTextCursor Heading(const QString& text, bool newPage)
    {
        QTextBlockFormat format = Spaced(0, 6);
        if (newPage)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        Block(format, Chars(13, true, kHeading));
        Text(text, Chars(13, true, kHeading));
        QTextCursor position = cursor_;
        position.movePosition(QTextCursor::StartOfBlock);
        // A rule under the heading: an empty block with a horizontal ruler.
        QTextBlockFormat rule = Spaced(0, 19);
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                         QTextLength(QTextLength::PercentageLength, 100));
        Block(rule, Chars(4));
        return position;
    }

    void Subheading(const QString& text)
    {
        Block(Spaced(31, 9), Chars(10, true, kHeading));
        groupStart_ = cursor_.block().position();
        Text(text, Chars(10, true, kHeading));
    }

    void Paragraph(const QString& text, RowTone tone)
    {
        const QColor color = tone == RowTone::Error ? kErrorText : tone == RowTone::Warning ? kWarningText : kText;
        Block(Spaced(6, 12), Chars(8.5, tone != RowTone::Plain, color));
        if (!groupStart_ && tone == RowTone::Plain)
            groupStart_ = cursor_.block().position();
        Text(CutToFit(text, LongestReportText, LineLength(Chars(8.5), document_.pageSize().width())),
             Chars(8.5, tone != RowTone::Plain, color));
    }

    void Table(const ReportTable& table)
    {
        const TableSetting setting = Setting(table);
        double header = 0;
        const QList<double> rows = RowHeights(table, setting, header);
        const double room = pageHeight_ - std::fmod(EndY(), pageHeight_) - Dots(8);
        const TableParts parts = SplitRowsIntoPages(rows, header, room, pageHeight_ - Dots(8));
        if (parts.StartsPage)
            BreakBeforeGroup();
        qsizetype start = 0;
        bool newPage = parts.StartsPage;
        for (const qsizetype count : parts.Rows) {
            InsertTable(table, setting, start, count, newPage && (start > 0 || !groupStart_),
                        start + count == table.Rows.size());
            start += count;
            newPage = true;
        }
        groupStart_.reset();
    }

    // The picture across the body's width (at most its own size), in bands
    // that each fit a page.
    void Picture(const std::shared_ptr<const MapLayout>& layout)
    {
        groupStart_.reset();
        if (!pictures_) {
            pictures_ = new MapBandObject(&document_);
            document_.documentLayout()->registerHandler(MapBandObject::Type, pictures_);
        }
        const int number = pictures_->Keep(layout);
        const double width = document_.pageSize().width();
        const double scale = std::min(dpi_ / 96.0, width / std::max(1.0, layout->Size.width()));
        const double fullPage = (pageHeight_ - Dots(12)) / scale;
        double top = 0;
        while (top < layout->Size.height()) {
            Block(QTextBlockFormat(), Chars(8.5));
            double room = (pageHeight_ - std::fmod(EndY(), pageHeight_) - Dots(12)) / scale;
            if (room < fullPage / 4) {
                QTextBlockFormat block;
                block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor_.setBlockFormat(block);
                room = fullPage;
            }
            const double end = BandEnd(*layout, top, top + std::min(room, fullPage));
            QTextCharFormat object;
            object.setObjectType(MapBandObject::Type);
            object.setProperty(MapBandObject::LayoutNumber, number);
            object.setProperty(MapBandObject::BandTop, top);
            object.setProperty(MapBandObject::BandHeight, end - top);
            object.setProperty(MapBandObject::Scale, scale);
            cursor_.insertText(QString(QChar::ObjectReplacementCharacter), object);
            top = end;
        }
    }

    QTextTable* Fields(const ReportFields& fields)
    {
        groupStart_.reset();
        cursor_.movePosition(QTextCursor::End);
        QTextTableFormat format = GridFormat(false);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setColumnWidthConstraints(
            {QTextLength(QTextLength::PercentageLength, 34), QTextLength(QTextLength::PercentageLength, 66)});
        QTextTable* table = cursor_.insertTable(static_cast<int>(fields.size()), 2, format);
        const QTextCharFormat labelChars = Chars(8.5, false, kMuted);
        const QTextCharFormat valueChars = Chars(8.5);
        const qsizetype lineLength = LineLength(valueChars, document_.pageSize().width() * 0.66);
        for (int r = 0; r < fields.size(); ++r) {
            table->cellAt(r, 0).firstCursorPosition().insertText(fields.at(r).first, labelChars);
            table->cellAt(r, 1).firstCursorPosition().insertText(
                CutToFit(fields.at(r).second, LongestReportText, lineLength), valueChars);
        }
        cursor_.movePosition(QTextCursor::End);
        endReusable_ = true;
        return table;
    }

private:
    // Rows [start, start + count) of table as one QTextTable with its header.
    void InsertTable(const ReportTable& table, const TableSetting& setting, qsizetype start, qsizetype count,
                     bool newPage, bool last)
    {
        QTextTableFormat format = TableFormat(setting);
        if (newPage)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (!last)
            format.setBottomMargin(0);
        if (start > 0)
            format.setTopMargin(0);
        cursor_.movePosition(QTextCursor::End);
        const int columns = static_cast<int>(table.Header.size());
        QTextTable* inserted = cursor_.insertTable(static_cast<int>(count) + 1, columns, format);
        QList<qsizetype> rows(count);
        std::iota(rows.begin(), rows.end(), start);
        FillTable(*inserted, table, setting, rows);
        cursor_.movePosition(QTextCursor::End);
        endReusable_ = true;
    }

    // Characters of an average line of chars on width dots.
    qsizetype LineLength(const QTextCharFormat& chars, double width) const
    {
        const QFontMetricsF metrics(chars.font(), document_.documentLayout()->paintDevice());
        return std::max<qsizetype>(1, static_cast<qsizetype>(width / std::max(1.0, metrics.averageCharWidth())));
    }

    // Each column at least as wide as the longest word of its header, so that
    // a header wraps between words only; and at most kCellLines lines of text
    // in a cell, so that no cell fills a page.
    TableSetting Setting(const ReportTable& table) const
    {
        const int columns = static_cast<int>(table.Header.size());
        QList<double> wanted;
        if (table.ColumnPercents.size() == table.Header.size()) {
            for (const int percent : table.ColumnPercents)
                wanted << percent;
        } else {
            wanted.fill(100.0 / columns, columns);
        }
        const double width = document_.pageSize().width();
        const QFontMetricsF header(Chars(7.5, true).font(), document_.documentLayout()->paintDevice());
        // Padding on both sides, and a little for the layout's rounding.
        const double padding = 2 * Dots(kCellPadding) + Dots(1);
        QList<double> minimum;
        for (const QString& title : table.Header) {
            double widest = 0;
            for (const QString& word : title.split(u' ', Qt::SkipEmptyParts))
                widest = std::max(widest, header.horizontalAdvance(word));
            minimum << (widest + padding) * 100.0 / width;
        }
        TableSetting setting;
        setting.Percents = FitColumnShares(wanted, minimum);
        for (const double percent : setting.Percents) {
            const qsizetype line = LineLength(Chars(7.5), std::max(1.0, width * percent / 100.0 - padding));
            setting.LineLengths << line;
            setting.CellBudgets << std::min(LongestReportText, line * kCellLines);
        }
        return setting;
    }

    QTextTableFormat TableFormat(const TableSetting& setting) const
    {
        QTextTableFormat format = GridFormat(true);
        // Each page-sized part has the header as its first row. Qt 6.4 lays out
        // repeated header rows (QTextTableFormat::setHeaderRowCount) across
        // pages wrongly: rows overlap and the document's height comes out
        // negative.
        QList<QTextLength> widths;
        for (const double percent : setting.Percents)
            widths << QTextLength(QTextLength::PercentageLength, percent);
        format.setColumnWidthConstraints(widths);
        return format;
    }

    // Cells are addressed one by one: a cursor's NextCell does not move
    // through a table inserted in the same edit block.
    void FillTable(QTextTable& target, const ReportTable& table, const TableSetting& setting,
                   const QList<qsizetype>& rows) const
    {
        QTextTableCellFormat headerCell;
        headerCell.setBackground(kHeaderFill);
        const QTextCharFormat headerChars = Chars(7.5, true);
        const int columns = static_cast<int>(table.Header.size());
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = target.cellAt(0, c);
            cell.setFormat(headerCell);
            cell.firstCursorPosition().insertText(table.Header.at(c), headerChars);
        }
        const QTextCharFormat cellChars = Chars(7.5);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const qsizetype r = rows.at(i);
            const int row = static_cast<int>(i) + 1;
            const RowTone tone = table.Tones.value(r, RowTone::Plain);
            if (tone == RowTone::Group) {
                target.mergeCells(row, 0, 1, columns);
                QTextTableCell cell = target.cellAt(row, 0);
                QTextTableCellFormat group;
                group.setBackground(kGroupFill);
                cell.setFormat(group);
                cell.firstCursorPosition().insertText(CutToFit(table.Rows.at(r).value(0), LongestReportText),
                                                      Chars(7.5, true, kHeading));
                continue;
            }
            const QStringList& cells = table.Rows.at(r);
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = target.cellAt(row, c);
                if (tone != RowTone::Plain || row % 2 == 0) {
                    QTextTableCellFormat toned;
                    toned.setBackground(tone == RowTone::Error     ? kErrorFill
                                        : tone == RowTone::Warning ? kWarningFill
                                                                   : kZebraFill);
                    cell.setFormat(toned);
                }
                if (!cells.value(c).isEmpty())
                    cell.firstCursorPosition().insertText(
                        CutToFit(cells.value(c), setting.CellBudgets.at(c), setting.LineLengths.at(c)), cellChars);
            }
        }
    }

    // The heights of header and the listed rows of table at this width, laid
    // out as one table.
    QList<double> ProbedHeights(const ReportTable& table, const TableSetting& setting, const QList<qsizetype>& rows,
                                double& header) const
    {
        QTextDocument probe;
        probe.setDefaultFont(document_.defaultFont());
        probe.setDocumentMargin(0);
        QTextCursor cursor(&probe);
        QTextTableFormat format = TableFormat(setting);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        QTextTable* inserted =
            cursor.insertTable(static_cast<int>(rows.size()) + 1, static_cast<int>(table.Header.size()), format);
        FillTable(*inserted, table, setting, rows);
        // Laid out once, filled.
        probe.documentLayout()->setPaintDevice(document_.documentLayout()->paintDevice());
        probe.setTextWidth(document_.pageSize().width());
        QAbstractTextDocumentLayout* layout = probe.documentLayout();
        const QRectF frame = layout->frameBoundingRect(inserted);
        // A row's top: its first cell's text less the cell's padding.
        const auto text = [&](int row) {
            return layout->blockBoundingRect(inserted->cellAt(row, 0).firstCursorPosition().block()).top();
        };
        const double padding = text(0) - frame.top();
        QList<double> heights;
        double previous = rows.isEmpty() ? frame.bottom() : text(1) - padding;
        header = previous - frame.top();
        for (int row = 2; row <= rows.size() + 1; ++row) {
            const double next = row <= rows.size() ? text(row) - padding : frame.bottom();
            heights << next - previous;
            previous = next;
        }
        return heights;
    }

    // Whether every cell of the row is one line high.
    bool OneLineRow(const ReportTable& table, const TableSetting& setting, qsizetype row,
                    const QFontMetricsF& metrics) const
    {
        if (table.Tones.value(row, RowTone::Plain) == RowTone::Group)
            return false;
        const double width = document_.pageSize().width();
        const QStringList& cells = table.Rows.at(row);
        for (qsizetype c = 0; c < table.Header.size(); ++c) {
            const QString text = CutToFit(cells.value(c), setting.CellBudgets.at(c), setting.LineLengths.at(c));
            const double room = width * setting.Percents.at(c) / 100.0 - 2 * Dots(kCellPadding) - Dots(1);
            if (text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar::LineSeparator)
                || text.contains(QChar::ParagraphSeparator) || metrics.horizontalAdvance(text) > room)
                return false;
        }
        return true;
    }

    // The height of each row of table at this width, and of its header, so
    // that each page is filled by the rows that are on it. Rows of one line
    // are as high as a sample row of one line (with an empty cell or without);
    // the others are laid out, a page-sized piece at a time.
    QList<double> RowHeights(const ReportTable& table, const TableSetting& setting, double& header) const
    {
        ReportTable sample;
        sample.Header = table.Header;
        QStringList full(table.Header.size(), QStringLiteral("x"));
        QStringList withEmpty = full;
        withEmpty.last().clear();
        sample.Rows = {full, withEmpty};
        const QList<double> oneLine = ProbedHeights(sample, setting, {0, 1}, header);

        const QFontMetricsF metrics(Chars(7.5).font(), document_.documentLayout()->paintDevice());
        QList<double> heights;
        heights.reserve(table.Rows.size());
        QList<qsizetype> taller;
        for (qsizetype r = 0; r < table.Rows.size(); ++r) {
            if (OneLineRow(table, setting, r, metrics)) {
                const bool empty = std::any_of(table.Rows.at(r).begin(), table.Rows.at(r).end(),
                                               [](const QString& cell) { return cell.isEmpty(); });
                heights << oneLine.at(empty ? 1 : 0);
            } else {
                heights << 0;
                taller << r;
            }
        }
        for (qsizetype first = 0; first < taller.size(); first += kProbedRows) {
            const QList<qsizetype> piece = taller.mid(first, kProbedRows);
            double ignored = 0;
            const QList<double> probed = ProbedHeights(table, setting, piece, ignored);
            for (qsizetype i = 0; i < piece.size(); ++i)
                heights[piece.at(i)] = probed.at(i);
        }
        return heights;
    }

    // Where the content so far ends, from the top of the first page: the
    // edit so far is laid out.
    double EndY()
    {
        cursor_.endEditBlock();
        QAbstractTextDocumentLayout* layout = document_.documentLayout();
        const double y = layout->blockBoundingRect(document_.lastBlock()).top();
        cursor_.beginEditBlock();
        return y;
    }

    QTextTableFormat GridFormat(bool lines) const
    {
        QTextTableFormat format;
        format.setCellSpacing(0);
        format.setCellPadding(Length(lines ? kCellPadding : kFieldPadding));
        format.setBorderCollapse(false);
        // Row shading instead of cell borders: Qt paints collapsed borders
        // cell edge by cell edge, which makes a long table slow to print.
        format.setBorder(0);
        format.setBorderBrush(kGrid);
        format.setBorderStyle(lines ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        format.setTopMargin(Length(6));
        format.setBottomMargin(Length(19));
        if (lines)
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        return format;
    }

    // A subheading and the paragraphs under it go to the next page with the
    // table they introduce.
    void BreakBeforeGroup()
    {
        if (!groupStart_)
            return;
        QTextCursor start(&document_);
        start.setPosition(*groupStart_);
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        start.mergeBlockFormat(format);
    }

    // Rows laid out at a time to measure their heights.
    static constexpr qsizetype kProbedRows = 40;
    // Lines of text a table cell shows at most.
    static constexpr qsizetype kCellLines = 20;
    // Points around a table cell's text, and a field's.
    static constexpr double kCellPadding = 3;
    static constexpr double kFieldPadding = 3.5;

    QTextDocument& document_;
    std::optional<int> groupStart_; // the subheading the next table belongs to
    QTextCursor cursor_;
    int dpi_;
    double pageHeight_;
    double scale_;
    bool endReusable_ = true;
    MapBandObject* pictures_ = nullptr; // the document's, once a picture is in it
};

DocumentMarks Build(const ReportOutline& outline, QTextDocument& document, int dotsPerInch)
{
    DocumentBuilder builder(document, dotsPerInch, document.pageSize().height());
    DocumentMarks marks;
    builder.Title(outline.Title);
    ReportFields contents;
    for (const ReportSection& section : outline.Sections)
        contents.append({section.Title, QString()});
    builder.Subheading(QStringLiteral("Contents"));
    marks.Contents = builder.Fields(contents);
    bool first = true;
    for (const ReportSection& section : outline.Sections) {
        marks.Headings << builder.Heading(section.Title, !first);
        first = false;
        for (const ReportBlock& block : section.Blocks) {
            switch (block.Type) {
            case ReportBlock::Kind::Subheading:
                builder.Subheading(block.Text);
                break;
            case ReportBlock::Kind::Paragraph:
                builder.Paragraph(block.Text, block.Tone);
                break;
            case ReportBlock::Kind::Fields:
                builder.Fields(block.Fields);
                break;
            case ReportBlock::Kind::Table:
                builder.Table(block.Table);
                break;
            case ReportBlock::Kind::Picture:
                if (block.Picture)
                    builder.Picture(block.Picture);
                break;
            }
        }
    }
    return marks;
}

// The 1-based page of each section's heading.
QList<int> SectionPages(const QTextDocument& document, const DocumentMarks& marks)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const double pageHeight = document.pageSize().height();
    QList<int> pages;
    for (const QTextCursor& heading : marks.Headings) {
        // The bottom, not the top: a page break before a block is space above
        // its (one) line.
        const double bottom = layout->blockBoundingRect(heading.block()).bottom() - 1;
        pages << static_cast<int>(std::floor(bottom / pageHeight)) + 1;
    }
    return pages;
}

// The body of a page: the paint area less the footer's band.
QSizeF BodySize(const QPagedPaintDevice& device, int dotsPerInch)
{
    const QRectF paintArea = device.pageLayout().paintRectPixels(dotsPerInch);
    return {paintArea.width(), paintArea.height() - FooterBand(dotsPerInch)};
}

} // namespace

QList<int> LayOutReportDocument(const ReportOutline& outline, QTextDocument& document, QPagedPaintDevice& device)
{
    const int dpi = device.logicalDpiY();
    document.documentLayout()->setPaintDevice(&device);
    document.setPageSize(BodySize(device, dpi));
    return SectionPages(document, Build(outline, document, dpi));
}

RenderedPdf RenderReportPdf(const ReportOutline& outline, ReportPageSize pageSize)
{
    RenderedPdf rendered;
    QBuffer buffer(&rendered.Bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setTitle(outline.Title);
    writer.setCreator(QStringLiteral("Trellim"));
    writer.setPageSize(QPageSize(pageSize == ReportPageSize::Letter ? QPageSize::Letter : QPageSize::A4));
    writer.setPageMargins(QMarginsF(16, 14, 16, 10), QPageLayout::Millimeter);

    QTextDocument document;
    const int dpi = writer.resolution();
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(BodySize(writer, dpi));
    const DocumentMarks marks = Build(outline, document, dpi);
    const QSizeF body = document.pageSize();
    const int pageCount = document.pageCount();
    rendered.SectionPages = SectionPages(document, marks);

    QFont font;
    font.setFamilies(FontFamilies());
    font.setPointSizeF(7.5);
    QFont contentsFont = font;
    contentsFont.setPointSizeF(8.5);
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font, &writer);
    const double ruleY = body.height() + FooterBand(dpi) * 0.35;
    const QRectF footerText(0, ruleY + dpi * 0.04, body.width(), metrics.height());
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.setClipRect(QRectF(QPointF(0, 0), body));
        painter.translate(0, -page * body.height());
        document.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
        painter.restore();
        if (page == 0) {
            // The contents' page numbers are painted, not written into the
            // document: an edit there would lay the whole document out again.
            painter.setFont(contentsFont);
            painter.setPen(kText);
            for (qsizetype i = 0; i < rendered.SectionPages.size(); ++i) {
                const QTextBlock cell = marks.Contents->cellAt(static_cast<int>(i), 1).firstCursorPosition().block();
                const QRectF place = document.documentLayout()->blockBoundingRect(cell);
                painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter,
                                 QStringLiteral("page %1").arg(rendered.SectionPages.at(i)));
            }
        }

        const QString number = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount);
        const QString name =
            metrics.elidedText(QStringLiteral("Trellim project report: %1").arg(outline.ProjectName), Qt::ElideMiddle,
                               body.width() - metrics.horizontalAdvance(number) - dpi * 0.3);
        painter.setPen(QPen(kGrid, dpi / 300.0));
        painter.drawLine(QPointF(0, ruleY), QPointF(body.width(), ruleY));
        painter.setFont(font);
        painter.setPen(kMuted);
        painter.drawText(footerText, Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.drawText(footerText, Qt::AlignRight | Qt::AlignVCenter, number);
        rendered.Footers << name + QStringLiteral(" \u00b7 ") + number;
    }
    painter.end();
    return rendered;
}

} // namespace trellim
