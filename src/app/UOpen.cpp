#include "UOpen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace trevalon {

TOpen::TOpen(QWidget* parent) : QWidget(parent)
{
    setWindowTitle("計測データ修正　TREVALON Ver5");
    resize(758, 575);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("まだ記録ファイルを開くことはできません", this));
}

}  // namespace trevalon
