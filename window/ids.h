// The console window's ids and private messages: what the settings, the
// resources and the window's parts all name.  Nothing here depends on the
// window's code, so the settings can use it without reaching the window.
#pragma once

#include "platform/api/platform.h"

#define ID_CONSOLE 100  // dialog template, frame id and icon
#define ID_OUTPUT 101   // the output pane
#define ID_INPUT 102    // the input line

#define UM_OUTPUT (WM_USER + 2000)        // mp1: heap text chunk the receiver frees
#define UM_LOADSETTINGS (WM_USER + 2001)  // apply settings, install the input subclass
#define UM_CHECKFONT (WM_USER + 2002)     // input line: check its font height
#define UM_COMMANDENDED (WM_USER + 2003)  // mp1: its pid; mp2: (TC_ code, exit status or signal)
#define UM_COMPLETION (WM_USER + 2004)    // to the input line, mp1: a file-name look-up's answer, freed there
#define UM_FLUSHINPUT (WM_USER + 2005)    // to the input line: write the lines sent since the last write

// The command items of both controls' context menus.
#define IDM_INTERRUPT 110   // SIGINT to the command's process group
#define IDM_ENDOFINPUT 111  // close the command's standard input
#define IDM_KILL 112        // SIGKILL to the command's process group

// The input line's own context-menu items.
#define IDM_CLEARHISTORY 130   // forget this command's history
#define IDM_SHOWSENTLINES 131  // check item: each line sent is shown in the pane
#define IDM_HIDEINPUT 132      // check item: the next line is typed hidden
#define IDM_NOTIFYDONE 133     // check item: a desktop notification when a long command ends

// The output pane's own context-menu items ("Find…" is the input line's too).
#define IDM_FIND 140          // open the find bar
#define IDM_SAVEOUTPUT 141    // save the pane's text to a file
#define IDM_CLEAROUTPUT 142   // empty the pane
#define IDM_KEEPMORE 143      // check item: the pane keeps OUTPUT_TEXT_LIMIT_MORE bytes
#define IDM_WRAP 144          // check item: long lines wrap at the pane's width
#define IDM_SHOWCONTROLS 145  // check item: control characters are shown as written, not acted on

// The find bar's controls, children of the client; the buttons' ids are
// also the commands they post.
#define ID_FINDTEXT 150      // the entry field: what is looked for
#define ID_FINDPREVIOUS 151  // "Previous"
#define ID_FINDNEXT 152      // "Next"
#define ID_FINDCOUNT 153     // "3 of 17"
#define ID_FINDCLOSE 154     // "×"

// The "Save output" dialog: its template and its controls.
#define ID_SAVEOUTPUT 200   // dialog template and frame id
#define ID_SAVEPROMPT 201   // "Save the text of the output pane in the file:"
#define ID_SAVENAME 202     // the file's name
#define ID_SAVEMESSAGE 203  // what stands in the way, when something does

// The askpass dialog.
#define ID_ASKPASS 210    // its frame
#define ID_ASKPROMPT 211  // the prompt text
#define ID_ASKANSWER 212  // the answer field
#define ID_ASKYES 213     // "Yes" of a yes/no question
#define ID_ASKNO 214      // "No"

#define CLIENT_CLASS "Mervolat Class"
