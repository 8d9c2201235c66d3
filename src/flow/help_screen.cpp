// The help screen: the switches in two colours, printed piece by piece below the banner.
#include "flow/help_screen.h"

#include <initializer_list>
#include <string>

#include "console/console.h"
#include "system/run_error.h"

namespace qcar {
namespace {

// The text is only pointed to, so it has to stay alive until row() has printed it.
struct Piece {
  Colors colors;
  const char* text;
};

// One row: each piece in its colour, the last one ending the line.
void row(std::initializer_list<Piece> pieces) {
  // The list must hold at least one piece: with an empty one, this pointer would fall before its
  // start.
  const Piece* last = pieces.end() - 1;
  for (const Piece& piece : pieces) {
    setColor(piece.colors);
    // Compares addresses, not texts, so two equal pieces in a row cannot end the line early. This
    // needs the loop to go by reference; the address of a copy would never match.
    if (&piece == last)
      printLine(piece.text);
    else
      printText(piece.text);
  }
}

}  // namespace

void showHelp() {
  printLine();
  row({{kHelpHeading, "Command line parameters:"}});
  // The temporary string lives until the end of this whole statement, so its pointer is still good
  // while row() prints. The 24 characters match the length of the heading above.
  row({{kHelpHeading, std::string(24, '\xF8').c_str()}});
  printLine();
  row({{kHelpSwitch, "/MENU "}, {kHelpText, "- Lists tags page at a time. Gives you good menu."}});
  row({{kHelpSwitch, "/INPUT "}, {kHelpText, "- Prompts you to input a tagline from your heart."}});
  row({{kHelpSwitch, "/NOLF   "},
       {kHelpText, "- Remove line feeds (Used for Telegard and Renegade BBS's)"}});
  printLine();
  printLine();
  // The blanks that end the left-hand text pad it to 37 characters; with the 6 of the switch
  // before it, the right-hand switch starts after 43 characters. A changed text needs its padding
  // changed too, or the second column shifts.
  row({{kHelpSwitch, "/TG   "}, {kHelpText, "- Personalize for Telegard BBS's     "},
       {kHelpSwitch, "/PCB  "}, {kHelpText, "- for PCBoard BBS's"}});
  row({{kHelpSwitch, "/TAG  "}, {kHelpText, "- for TAG BBS's                      "},
       {kHelpSwitch, "/RG   "}, {kHelpText, "- for Renegade BBS's"}});
  row({{kHelpSwitch, "/WC   "}, {kHelpText, "- for Wildcat! BBS's                 "},
       {kHelpSwitch, "/RBBS "}, {kHelpText, "- for RBBS's"}});
  row({{kHelpSwitch, "/SF   "}, {kHelpText, "- for Spitfire BBS's                 "},
       {kHelpSwitch, "/TBBS "}, {kHelpText, "- for TBBS's"}});
  row({{kHelpSwitch, "/QBBS "}, {kHelpText, "- for QBBS's                         "},
       {kHelpSwitch, "/OS2 "}, {kHelpText, "- for proud OS/2 2.0 users"}});
  row({{kHelpText,
        "                                          (Note, QCAR is not OS/2 specific)"}});
  printLine();
  row({{kHelpAdvice, "Remember, you don't NEED any command line parameters, QCAR will work"}});
  row({{kHelpAdvice, "  fine without them!"}});
  row({{kHelpManual, "                   R E A D  T H E  M A N U A L (QCAR.DOC)"}});
  setColor(kLeftAtTheEnd);
  endProgram();
}

}  // namespace qcar
