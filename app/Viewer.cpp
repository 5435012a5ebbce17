#include "Viewer.h"

TFileViewer::TFileViewer(QWidget* parent) : QDialog(parent) {}
