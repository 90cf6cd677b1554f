#include "app/mainwindow/orvoperatordockwidget.h"
