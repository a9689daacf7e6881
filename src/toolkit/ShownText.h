#pragma once
// Texts as the windows show them: messages broken into lines between
// phrases, and texts from files (names above all) with their invisible
// characters made visible, so what shows reads in the order it is stored.

#include <QByteArray>
#include <QString>
#include <functional>

namespace trevalon {

// text with each line no wider than width (as advance measures it), broken
// further only between phrases: after a space or a closing mark (，。、？
// ）…), before an opening bracket, after a '/', and where hiragana are
// followed by a kanji, katakana, letter or digit. A phrase wider than a
// whole line is broken between two characters, never before a closing
// mark, a small kana or a long-vowel mark. Line breaks already there stay.
// (Hiragana end a phrase when they are a particle or two or more.)
QString BreakAtPhrases(const QString& text, const std::function<int(const QString&)>& advance, int width);

// text with every control character, bidirectional or other invisible
// format character and line or paragraph separator written out as
// "<U+202E>". keepLineBreaks: '\n' stays a line break.
QString VisibleText(const QString& text, bool keepLineBreaks = false);

// bytes (a file name as the system keeps it) as text: valid UTF-8 decoded,
// every other byte as "\xNN", then VisibleText.
QString VisibleBytes(const QByteArray& bytes);

}  // namespace trevalon
