#pragma once
#include <QWidget>

namespace trevalon {

// The main window. For now a placeholder that says records cannot be opened.
class TOpen : public QWidget {
    Q_OBJECT
public:
    explicit TOpen(QWidget* parent = nullptr);
};

}  // namespace trevalon
