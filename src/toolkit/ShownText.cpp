#include "ShownText.h"

#include <QStringList>
#include <QStringView>

namespace trevalon {

namespace {

bool In(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

bool OneOf(char32_t c, QStringView set)
{
    for (const char32_t s : set.toUcs4())
        if (s == c) return true;
    return false;
}

bool Hiragana(char32_t c) { return In(c, 0x3041, 0x3096) || In(c, 0x309D, 0x309F); }
bool Katakana(char32_t c) { return In(c, 0x30A1, 0x30FA) || In(c, 0x30FD, 0x30FF) || In(c, 0xFF66, 0xFF9D); }
bool Kanji(char32_t c)
{
    return In(c, 0x4E00, 0x9FFF) || In(c, 0x3400, 0x4DBF) || In(c, 0xF900, 0xFAFF) || In(c, 0x20000, 0x3FFFF);
}
bool LetterOrDigit(char32_t c)
{
    return In(c, '0', '9') || In(c, 'A', 'Z') || In(c, 'a', 'z') || In(c, 0xFF10, 0xFF19) || In(c, 0xFF21, 0xFF3A) ||
           In(c, 0xFF41, 0xFF5A);
}
bool Space(char32_t c) { return c == ' ' || c == 0x3000; }
bool Opening(char32_t c) { return OneOf(c, u"（「『【〔［｛〈《‘“([{"); }
bool Closing(char32_t c) { return OneOf(c, u"、。，．：；？！）」』】〕］｝〉》’”,.:;?!)]}…‥"); }
// Never at the start of a line.
bool Clinging(char32_t c)
{
    return Closing(c) || OneOf(c, u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶーゝゞヽヾ々゛゜") || In(c, 0x3099, 0x309C) ||
           In(c, 0x31F0, 0x31FF);
}

// Whether a line may break between a and b, after a run of `hiragana`
// hiragana (a the last). A phrase ends with its particle or inflection
// (two kana or more) before the next word; one kana that is no particle
// is part of a word ("読み込み").
bool Boundary(char32_t a, char32_t b, int hiragana)
{
    if (Clinging(b) || Opening(a) || Space(b)) return false;
    if (Space(a) || Closing(a) || Opening(b) || a == '/') return true;
    return hiragana > 0 && (hiragana >= 2 || OneOf(a, u"がをにはでとのもへや")) &&
           (Kanji(b) || Katakana(b) || LetterOrDigit(b));
}

// The phrases of a line, each with the spaces after it.
QStringList Phrases(const QString& line)
{
    QStringList phrases;
    const QList<uint> cs = line.toUcs4();
    QString phrase;
    int hiragana = 0;
    for (qsizetype i = 0; i < cs.size(); ++i) {
        if (i > 0 && Boundary(cs[i - 1], cs[i], hiragana)) {
            phrases << phrase;
            phrase.clear();
        }
        hiragana = Hiragana(cs[i]) ? hiragana + 1 : 0;
        phrase += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cs[i]), 1);
    }
    if (!phrase.isEmpty()) phrases << phrase;
    return phrases;
}

QString RightTrimmed(QString s)
{
    while (!s.isEmpty() && Space(s.back().unicode())) s.chop(1);
    return s;
}

// The longest start of text (at least one character) that fits, not
// ending before a character that clings to the one before it.
qsizetype FittingStart(const QList<uint>& cs, const std::function<int(const QString&)>& advance, int width)
{
    const auto start = [&](qsizetype n) { return QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.data()), n); };
    qsizetype low = 1, high = cs.size();  // low fits (or is the least), high + 1 does not
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (advance(start(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    qsizetype n = low;
    while (n > 1 && n < cs.size() && Clinging(cs[n])) --n;
    return n < cs.size() && Clinging(cs[n]) ? low : n;
}

void BreakLine(const QString& line, const std::function<int(const QString&)>& advance, int width, QStringList& out)
{
    QString current;
    for (const QString& phrase : Phrases(line)) {
        if (current.isEmpty() || advance(RightTrimmed(current + phrase)) <= width) {
            current += phrase;
        } else {
            out << RightTrimmed(current);
            current = phrase;
        }
        // A phrase wider than a line: between characters.
        while (advance(RightTrimmed(current)) > width) {
            const QList<uint> cs = current.toUcs4();
            const qsizetype n = FittingStart(cs, advance, width);
            if (n >= cs.size()) break;
            out << QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.data()), n);
            current = QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.data() + n), cs.size() - n);
        }
    }
    out << RightTrimmed(current);
}

bool Invisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString BreakAtPhrases(const QString& text, const std::function<int(const QString&)>& advance, int width)
{
    QStringList lines;
    for (const QString& line : text.split('\n')) BreakLine(line, advance, width, lines);
    return lines.join('\n');
}

QString VisibleText(const QString& text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (Invisible(c) && !(keepLineBreaks && c == '\n')) {
            out += QStringLiteral("<U+%1>").arg(QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, '0'));
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString VisibleBytes(const QByteArray& bytes)
{
    QString text;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = b[i];
        int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length; ++k) {
            if (i + k >= n || (b[i + k] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            c = (c << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((length == 3 && (c < 0x800 || In(c, 0xD800, 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            length = 0;
        if (length == 0) {
            text += QStringLiteral("\\x%1").arg(QString::number(lead, 16).toUpper().rightJustified(2, '0'));
            ++i;
        } else {
            text += QString::fromUcs4(&c, 1);
            i += length;
        }
    }
    return VisibleText(text);
}

}  // namespace trevalon
