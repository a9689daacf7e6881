#include "app/OriginalShown.h"

#include "toolkit/Settings.h"

namespace trevalon {

namespace {
constexpr char kKey[] = "view/original";
}  // namespace

// Anything but a kept true (a damaged file, another type) is off.
bool KeptOriginalShown()
{
    const QVariant value = OpenSettings()->value(kKey);
    return value.typeId() == QMetaType::Bool ? value.toBool() : value.toString() == QLatin1String("true");
}

void KeepOriginalShown(bool on) { OpenSettings()->setValue(kKey, on); }

}  // namespace trevalon
