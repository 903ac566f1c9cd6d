// The ids of the test's dialog template.
#pragma once

#define ID_TESTDLG 300
#define ID_TESTPROMPT 301
#define ID_TESTFIELD 302
#define ID_TESTOTHER 303
