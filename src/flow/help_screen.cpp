// The help screen: the switches in two colours, printed piece by piece below the banner.
#include "flow/help_screen.h"

#include <initializer_list>
#include <string>

#include "console/console.h"
#include "system/run_error.h"

namespace qcar {
namespace {

constexpr int kYellow = 14;
constexpr int kLightCyan = 11;
constexpr int kLightBlue = 9;
constexpr int kWhite = 15;

struct Piece {
  int color;
  const char* text;
};

// One row: each piece in its colour, the last one ending the line.
void row(std::initializer_list<Piece> pieces) {
  const Piece* last = pieces.end() - 1;
  for (const Piece& piece : pieces) {
    setColor(piece.color);
    if (&piece == last)
      printLine(piece.text);
    else
      printText(piece.text);
  }
}

}  // namespace

void showHelp() {
  printLine();
  row({{kYellow, "Command line parameters:"}});
  row({{kYellow, std::string(24, '\xF8').c_str()}});
  printLine();
  row({{kLightCyan, "/MENU "}, {kLightBlue, "- Lists tags page at a time. Gives you good menu."}});
  row({{kLightCyan, "/INPUT "}, {kLightBlue, "- Prompts you to input a tagline from your heart."}});
  row({{kLightCyan, "/NOLF   "},
       {kLightBlue, "- Remove line feeds (Used for Telegard and Renegade BBS's)"}});
  printLine();
  printLine();
  row({{kLightCyan, "/TG   "}, {kLightBlue, "- Personalize for Telegard BBS's     "},
       {kLightCyan, "/PCB  "}, {kLightBlue, "- for PCBoard BBS's"}});
  row({{kLightCyan, "/TAG  "}, {kLightBlue, "- for TAG BBS's                      "},
       {kLightCyan, "/RG   "}, {kLightBlue, "- for Renegade BBS's"}});
  row({{kLightCyan, "/WC   "}, {kLightBlue, "- for Wildcat! BBS's                 "},
       {kLightCyan, "/RBBS "}, {kLightBlue, "- for RBBS's"}});
  row({{kLightCyan, "/SF   "}, {kLightBlue, "- for Spitfire BBS's                 "},
       {kLightCyan, "/TBBS "}, {kLightBlue, "- for TBBS's"}});
  row({{kLightCyan, "/QBBS "}, {kLightBlue, "- for QBBS's                         "},
       {kLightCyan, "/OS2 "}, {kLightBlue, "- for proud OS/2 2.0 users"}});
  row({{kLightBlue,
        "                                          (Note, QCAR is not OS/2 specific)"}});
  printLine();
  row({{kLightCyan, "Remember, you don't NEED any command line parameters, QCAR will work"}});
  row({{kLightCyan, "  fine without them!"}});
  row({{kWhite, "                   R E A D  T H E  M A N U A L (QCAR.DOC)"}});
  setColor(7, 0);
  endProgram();
}

}  // namespace qcar
