#include "app/mainwindow/orvmainwindow.h"
