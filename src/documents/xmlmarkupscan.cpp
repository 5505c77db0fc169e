/*
 * Finds the first start tag that holds more than a given number of attributes. It does so in one
 * pass over the markup, counting the '=' signs outside quotes in each start tag. One scanner
 * template serves both raw bytes and decoded text; the UnitAt and Find overloads are the only
 * places where the two views differ. Run jumps from one '<' to the next and skips comments, CDATA,
 * processing instructions, end tags and the document type declaration whole, so markup-like text
 * inside them is never counted.
 */
#include "xmlmarkupscan.h"

#include <QLatin1StringView>

namespace trellim {

namespace {

// The byte is read as unsigned, so a byte of 0x80 or above becomes a code unit from 128 to 255 and
// compares as Latin-1 would.
char16_t UnitAt(QByteArrayView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}

char16_t UnitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

qsizetype Find(QByteArrayView text, qsizetype from, const char* what)
{
    return text.indexOf(QByteArrayView(what), from);
}

qsizetype Find(QStringView text, qsizetype from, const char* what)
{
    return text.indexOf(QLatin1StringView(what), from);
}

template <typename View>
class MarkupScanner {
public:
    MarkupScanner(View text, int maxAttributes) : text_(text), size_(text.size()), maxAttributes_(maxAttributes) {}

    std::optional<qsizetype> Run()
    {
        qsizetype i = 0;
        // Each branch returns a position just past the construct it recognised, and the search
        // resumes there. A construct without its end marker moves i to size_, which ends the loop.
        while ((i = Find(text_, i, "<")) >= 0) {
            // The order matters: "<!--" and "<![CDATA[" must be tested before the general "<!", or
            // they would be read as a declaration. For "<a x='1' y='2'>" the start-tag branch
            // counts 2 and resumes just past '>'.
            if (At(i, "<!--"))
                i = After(i + 4, "-->");
            else if (At(i, "<![CDATA["))
                i = After(i + 9, "]]>");
            else if (At(i, "<?"))
                i = After(i + 2, "?>");
            else if (At(i, "<!"))
                i = AfterDeclaration(i + 2);
            else if (At(i, "</"))
                i = After(i + 2, ">");
            else if (const auto end = EndOfStartTag(i))
                i = *end;
            else
                return i;
        }
        return std::nullopt;
    }

private:
    bool At(qsizetype i, const char* what) const
    {
        // The comparison goes one code unit at a time and fails at the end of the text, so a
        // marker cut off by the end never matches.
        for (qsizetype k = 0; what[k] != '\0'; ++k) {
            if (i + k >= size_ || UnitAt(text_, i + k) != static_cast<unsigned char>(what[k]))
                return false;
        }
        return true;
    }

    // Just past the next end marker, or the end of the text.
    qsizetype After(qsizetype from, const char* end) const
    {
        const qsizetype found = Find(text_, from, end);
        // For "-->" qstrlen gives 3, so the result is the first offset after the marker.
        return found < 0 ? size_ : found + static_cast<qsizetype>(qstrlen(end));
    }

    // A document type declaration: quoted literals and the bracketed internal
    // subset may hold '>', and comments in the subset may hold quotes.
    qsizetype AfterDeclaration(qsizetype i) const
    {
        // depth counts open '[' brackets of the internal subset. In <!DOCTYPE d [<!ENTITY e
        // "a>b">]>, the '>' inside the quotes is skipped, and so is the ENTITY's own '>' at depth
        // 1; only the final '>' at depth 0 ends the declaration.
        int depth = 0;
        char16_t quote = 0;
        while (i < size_) {
            const char16_t c = UnitAt(text_, i);
            // Inside a literal, everything up to the matching quote is ignored, brackets included.
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (depth > 0 && At(i, "<!--")) {
                i = After(i + 4, "-->");
                continue;
            } else if (depth > 0 && At(i, "<?")) {
                i = After(i + 2, "?>");
                continue;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && depth > 0) {
                --depth;
            } else if (c == u'>' && depth == 0) {
                return i + 1;
            }
            ++i;
        }
        // A declaration that is never closed takes up the rest of the text, so Run stops.
        return size_;
    }

    // Just past the start tag at i, or nullopt when it holds too many
    // attributes. Each attribute has one '=' outside the quoted values.
    std::optional<qsizetype> EndOfStartTag(qsizetype i) const
    {
        // The count is taken as the number of '=' signs outside quotes, so a tag of 100,000
        // attributes is given up after maxAttributes plus one of them.
        int attributes = 0;
        char16_t quote = 0;
        for (++i; i < size_; ++i) {
            const char16_t c = UnitAt(text_, i);
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'=') {
                if (++attributes > maxAttributes_)
                    return std::nullopt;
            } else if (c == u'>') {
                return i + 1;
            } else if (c == u'<') {
                // Returning the offset of this '<' lets Run examine it as the next markup instead
                // of passing over it.
                return i; // not well-formed; the parser says so
            }
        }
        // A start tag cut off by the end of the text counts as ending there, and the scan finds
        // nothing more.
        return size_;
    }

    View text_;
    qsizetype size_;
    int maxAttributes_;
};

} // namespace

std::optional<qsizetype> FirstOverfullStartTag(QByteArrayView bytes, int maxAttributes)
{
    return MarkupScanner<QByteArrayView>(bytes, maxAttributes).Run();
}

std::optional<qsizetype> FirstOverfullStartTag(QStringView text, int maxAttributes)
{
    return MarkupScanner<QStringView>(text, maxAttributes).Run();
}

} // namespace trellim
