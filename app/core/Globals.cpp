#include "app/core/Globals.h"

QString path;
int page = 0;
bool exam_mode = false;
