#include "Program.h"

#include "app/UOpen.h"
#include "app/UVersion.h"
#include "editor/UDatalist.h"
#include "examine/USimuDel.h"
#include "examine/UValue.h"
#include "toolkit/Fonts.h"

#include <QApplication>

namespace trevalon {

TProgram::TProgram()
{
    QApplication::setApplicationName(kApplicationTitle);
    InstallFontSubstitutes();
    Windows.Data = &Data;
    new TOpen(Windows);
    new TDataList(Windows);
    new TValue(Windows);
    new TVersion(Windows);
    new TSimuDel(Windows);
}

TProgram::~TProgram()
{
    delete Windows.SimuDel;
    delete Windows.Version;
    delete Windows.Value;
    delete Windows.DataList;
    delete Windows.Open;
}

}  // namespace trevalon
