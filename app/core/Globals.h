// Program-wide values shared by the windows.
#pragma once

#include <QString>

extern QString path;     // current directory when the start window was created
extern int page;         // page number last selected in the tree or reached by Next/Back
extern bool exam_mode;   // the selected test is the final exam
