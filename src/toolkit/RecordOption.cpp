/*
 * Keeps one yes-or-no option in the settings; reading ignores case and outer spaces, and an absent
 * value counts as on.
 */
#include "RecordOption.h"

#include "toolkit/Settings.h"

#include <QVariant>

namespace trevalon {

namespace {
const char* const kKey = "correctionRecord";
}  // namespace

bool KeptRecordOption()
{
    const QVariant value = OpenSettings()->value(kKey);
    const QString text = value.toString().trimmed().toLower();
    return text != "false" && text != "0";
}

void KeepRecordOption(bool on) { OpenSettings()->setValue(kKey, on); }

}  // namespace trevalon
