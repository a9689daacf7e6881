/*
 * Joins the texts of two edit boxes, so one comparison checks both.
 */
#include "ProgramFixture.h"

#include <QLineEdit>

namespace trevalon::test {

QString ProgramTest::Boxes() const { return open.Edit2->text() + "-" + open.Edit3->text(); }

}  // namespace trevalon::test
