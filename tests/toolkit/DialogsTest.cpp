/*
 * Checks what a message or choice box tells its user and what it reports back. The choice tests
 * click real buttons after changing their texts. Line breaking is tried first with a fixed width
 * per character, then in a shown box with its real font, where the lines must also fit the label.
 * The last tests cover names holding markup, invisible characters or bytes that are not UTF-8,
 * first through a box and then directly on the functions that write them out.
 */
#include "toolkit/Dialogs.h"
#include "toolkit/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <gtest/gtest.h>

namespace trevalon {
namespace {

// The choice is known by its button, whatever a style makes of the button's
// text (an accelerator mark, say); a box closed otherwise chose nothing.
TEST(ChoiceBox, TheButtonClickedNamesTheChoice)
{
    // With -1 no button is clicked, and ChoiceMade must then answer -1 rather than either choice.
    for (int clicked : {0, 1, -1}) {
        const auto box = ChoiceBox(nullptr, "text", "caption", {QString::fromUtf8("復元する"), QString::fromUtf8("破棄する")});
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        for (QAbstractButton* b : buttons) b->setText("&" + b->text());
        for (QAbstractButton* b : buttons) {
            // The button is found by its text, not by its place in the list. The test for clicked
            // >= 0 matters: without it, -1 would fall through to the second label and click it.
            if (clicked >= 0 && b->text() == "&" + QString::fromUtf8(clicked == 0 ? "復元する" : "破棄する")) b->click();
        }
        EXPECT_EQ(ChoiceMade(*box), clicked);
    }
}

}  // namespace
}  // namespace trevalon

namespace trevalon {
namespace {

// Full-width characters two units wide, the others one: where the lines
// break does not hang on a font.
int Units(const QString& s)
{
    // Counting goes by UTF-16 unit: "開けません．" is 6 of them and 12 units wide, while a character
    // outside the first plane would count 4.
    int units = 0;
    for (const QChar c : s) units += c.unicode() >= 0x2000 ? 2 : 1;
    return units;
}

TEST(BreakAtPhrases, LinesBreakBetweenPhrasesOnly)
{
    // Widths are in Units. In the path case "measurements/" takes 13 of 16, so "2024/" no longer
    // fits and opens the next line. In the small kana case a fifth character would just fit in 10,
    // but the next line would then start with "ょ", so the break falls after four.
    const struct {
        const char* name;
        const char* text;
        int width;
        QStringList lines;
    } cases[] = {
        {"fits", "開けません．", 40, {"開けません．"}},
        {"after the comma, at hiragana before kanji or katakana",
         "データが修正されていますが，保存せずに新規データファイルを読み込みますか？",
         40,
         {"データが修正されていますが，保存せずに", "新規データファイルを読み込みますか？"}},
        {"narrower, one kana inside a word", "データが修正されていますが，保存せずに新規データファイルを読み込みますか？",
         24, {"データが", "修正されていますが，", "保存せずに", "新規データファイルを", "読み込みますか？"}},
        {"after a space and a full stop, its own breaks kept",
         "データファイル /d/r.csv を開けません．\nこのファイルは修正中です．", 34,
         {"データファイル /d/r.csv を", "開けません．", "このファイルは修正中です．"}},
        {"a path at its slashes", "/home/someone/measurements/2024/r.csv", 16,
         {"/home/someone/", "measurements/", "2024/r.csv"}},
        {"a phrase wider than a line: between characters, no line starting with a small kana",
         "ちょっとちょっとちょっと", 10, {"ちょっと", "ちょっと", "ちょっと"}},
        {"before an opening bracket, never after it", "変更 37 件（最後の変更 2026/12/16）", 14,
         {"変更 37 件", "（最後の変更", "2026/12/16）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BreakAtPhrases(QString::fromUtf8(c.text), Units, c.width).split('\n'), c.lines);
    }
}

// The real box, laid out: Qt breaks no line of its own (it would break
// inside words), and the phrases the issue saw cut stay whole.
TEST(MessageBox, LaysALongMessageOutInWholePhrases)
{
    const QString text = QString::fromUtf8(
        "データが修正されていますが，保存せずに新規データファイルを読み込みますか？\n"
        "このデータファイルは，別に起動している TREVALON で修正中のため開けません．\n"
        "削除する行範囲の指定が正しくありません．");
    const auto box = MessageBox(nullptr, QMessageBox::Question, "c", text, QMessageBox::Ok | QMessageBox::Cancel);
    box->show();
    // The label's font and size are read below, so the box has to be shown and its pending events
    // handled first.
    QApplication::processEvents();
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->wordWrap());
    const QStringList lines = label->text().split('\n');
    // The text has three lines of its own, so more than three proves that at least one was broken.
    EXPECT_GT(lines.size(), 3);
    // A break may swallow the space it falls on, so spaces are left out on both sides; otherwise
    // no character may be lost or added.
    EXPECT_EQ(lines.join("").remove(' '), QString(text).remove('\n').remove(' '));  // spaces end lines
    const QFontMetrics metrics(label->font());
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width());
    for (const char* whole : {"読み込みますか？", "開けません．", "ありません．"}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(QString::fromUtf8(whole)); }))
            << whole << "\n" << label->text().toStdString();
    }
}

// A file name in a message is text, never markup, and shows its
// invisible characters.
TEST(MessageBox, ShowsANameAsItIsStored)
{
    const QString name = QString::fromUtf8("<b>r</b>\u202Evsc.csv");
    const auto box = MessageBox(nullptr, QMessageBox::Warning, "c", name, QMessageBox::Ok);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QString::fromUtf8("<b>r</b><U+202E>vsc.csv"));
}

TEST(VisibleText, InvisibleCharactersWrittenOut)
{
    // Literals are split after some hex escapes because an escape takes in every hex digit that
    // follows: "\x7Fd" would be one escape, not a byte and a "d". In malformed input each bad byte
    // is written out alone and reading resumes after it, so the "(" after \xC3 survives.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"plain", "/d/データ.csv", "/d/データ.csv"},
        {"right-to-left override", "/d/abc\xE2\x80\xAEvsc.csv", "/d/abc<U+202E>vsc.csv"},
        {"isolates and marks", "a\xE2\x81\xA7" "b\xE2\x80\x8F" "c", "a<U+2067>b<U+200F>c"},
        {"controls", QByteArray("a\tb\nc\x7F" "d\x1B", 8), "a<U+0009>b<U+000A>c<U+007F>d<U+001B>"},
        {"zero width and separators", "a\xE2\x80\x8B" "b\xE2\x80\xA8" "c", "a<U+200B>b<U+2028>c"},
        {"a tag character beyond the first plane", "a\xF3\xA0\x80\x81", "a<U+E0001>"},
        {"bytes that are not UTF-8", "/d/\xFF" "a\xC3(\xE3\x81", "/d/\\xFFa\\xC3(\\xE3\\x81"},
        {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisibleBytes(c.bytes), QString::fromUtf8(c.shown));
    }
    // With true as second argument a line break stays a line break, where VisibleBytes above
    // writes <U+000A>.
    EXPECT_EQ(VisibleText("a\nb", true), "a\nb");
}

}  // namespace
}  // namespace trevalon
