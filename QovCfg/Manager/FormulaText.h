#ifndef FORMULATEXT_H
#define FORMULATEXT_H

#include "COM/global.h"
#include "Comm/CfgEvent.h"
#include "Comm/FormulaDefineEvent.h"

#include <QString>

// Element codes of a formula item from 900 on; below 900 an item's nDevType
// is a device type.
enum eumFormulaDevType
{
    FormulaDev_ZcpKey = 900,       // manual key of a key panel (input)
    FormulaDev_ZcpLed = 901,       // key panel LED (output)
    FormulaDev_Button = 902,       // indicator button (input)
    FormulaDev_InputPoint = 903,   // input point (input)
    FormulaDev_AlarmOutput = 904,  // panel outputs 904 to 909
    FormulaDev_SounderOutput = 905,
    FormulaDev_FireRelay = 906,
    FormulaDev_AlarmRouting = 907,
    FormulaDev_NAC3 = 908,
    FormulaDev_NAC4 = 909,
    FormulaDev_Reset = 950,        // input
    FormulaDev_SelfCheck = 951,    // input
    FormulaDev_Variable = 953,     // input and output
    FormulaDev_Timer = 960         // input
};

// The one-line linkage formula text of a network panel (type 241): written
// for a download, read back from an uploaded FormulaDefineEvent.
//
//   content = formula part "=" description "=" title "=" lifetime
//   formula part = inputs relation outputs
//
// Kept free of any manager: the download building needs it before a formula
// manager exists. (The namespace also holds the numeric text reader of the
// formula records.)
namespace FormulaText {

// Keyword letters shared by writer and reader (case-sensitive).
inline constexpr char pALARM[] = "f";
inline constexpr char pDISABLEALARM[] = "l";
inline constexpr char pTROUBLE[] = "t";
inline constexpr char pACTION[] = "a";
inline constexpr char pSTART[] = "k";
inline constexpr char pZCP[] = "h";
inline constexpr char pBUTTON[] = "u";
inline constexpr char pTIMER[] = "z";
inline constexpr char pRESET[] = "r";
inline constexpr char pSELFCHECK[] = "j";
inline constexpr char pSTOP[] = "g";
inline constexpr char pDISABLE[] = "d";
inline constexpr char pENABLE[] = "e";
inline constexpr char pBLINK[] = "b";
inline constexpr char pSTEADY[] = "c";
inline constexpr char pSECOND[] = "s";
inline constexpr char pINPUT[] = "p";
inline constexpr char pNEIGHBOR[] = "n";
inline constexpr char pVariable[] = "v";
inline constexpr char pPREALARM[] = "R";
inline constexpr char pFARALARM[] = "F";

// The formula part: inputs, relation, outputs. Never fails.
QString formulaPart(const FormulaPtr& lf);

// The whole text a define event carries. "=" separates the trailer
// fields, so it is left out of the description and the title.
QString content(const FormulaPtr& lf);

// Reads a define event's text into a new formula (panel, id and type from
// the event). Null with *ok false when the event is no formula definition
// or its text cannot be read.
FormulaPtr fromEvent(const EventPtr& eventPtr, bool* ok);

// The same for the fields of an event.
FormulaPtr read(int panelId, int id, int type, const QString& content, bool* ok);

} // namespace FormulaText

#endif // FORMULATEXT_H
