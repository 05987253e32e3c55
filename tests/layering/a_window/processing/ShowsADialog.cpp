// A run that reaches for a window: the layering check must refuse it.
#include <QMessageBox>
