#include "ui/form1.h"

namespace orvessa {

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setObjectName("Form1");
    setWindowTitle("Orvessa v1.02");
}

} // namespace orvessa
