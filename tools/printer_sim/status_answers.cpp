#include "tools/printer_sim/status_answers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kamuro::printer_sim {

namespace {

std::string_view flag(bool on) { return on ? "1" : "0"; }

// ZPL II Programming Guide, ~HS Host Status Return: three strings, each
// <STX>...<ETX><CR><LF>.
//   1: aaa,b,c,dddd,eee,f,g,h,iii,j,k,l  interface settings, paper out, pause,
//      label length in dots, formats in the receive buffer, buffer full,
//      diagnostic mode, partial format, unused 000, corrupt RAM, under and
//      over temperature.
//   2: mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www  function settings, unused, head up,
//      ribbon out, thermal transfer, print mode, print width mode, label
//      waiting, labels remaining in the batch, format while printing (always
//      1), graphics stored.
//   3: xxxx,y  password, static RAM installed.
// "030" is 9600 baud, 8 data bits, 1 stop bit, no parity, Xon/Xoff; print mode
// 2 is tear-off. ~HS has no jam flag: a jammed printer's media sensor sees no
// label, so a jam reads as paper out.
std::string zplHostStatus(PrinterState state)
{
    const bool paperOut = state == PrinterState::PaperOut || state == PrinterState::Jam;
    std::string answer;
    answer += "\x02"
              "030,";
    answer += flag(paperOut);
    answer += ",";
    answer += flag(state == PrinterState::Paused);
    answer += ",0464,000,0,0,0,000,0,0,0\x03\r\n";
    answer += "\x02"
              "001,0,";
    answer += flag(state == PrinterState::HeadOpen);
    answer += ",";
    answer += flag(state == PrinterState::RibbonOut);
    answer += ",1,2,0,0,00000000,1,000\x03\r\n";
    answer += "\x02"
              "1234,0\x03\r\n";
    return answer;
}

// TSPL <ESC>!?: one byte, a bit per condition.
//   bit 0 head opened, 1 paper jam, 2 out of paper, 3 out of ribbon,
//   4 pause, 5 printing, 6 cover opened, 7 temperature over range.
std::string tsplStatusByte(PrinterState state)
{
    std::uint8_t bits = 0;
    if (state == PrinterState::HeadOpen) bits |= 0x01;
    if (state == PrinterState::Jam) bits |= 0x02;
    if (state == PrinterState::PaperOut) bits |= 0x04;
    if (state == PrinterState::RibbonOut) bits |= 0x08;
    if (state == PrinterState::Paused) bits |= 0x10;
    return std::string(1, static_cast<char>(bits));
}

// TSPL <ESC>!S: <STX> four status bytes <ETX><CR><LF>, each byte 0x40 ('@',
// normal) with bits for its conditions.
//   #1 message: '`' pause, 'E' printer error, 'P' printing batch, ...
//   #2 warning: 'H' receive buffer full, ...
//   #3 error:   'A' print head overheat, 'H' cutter jam, ...
//   #4 error:   'A' paper empty, 'B' paper jam, 'D' ribbon empty,
//               'H' ribbon jam, '`' print head open.
std::string tsplStatusBytes(PrinterState state)
{
    char message = '@';
    char media = '@';
    switch (state) {
    case PrinterState::Paused: message = '`'; break;
    case PrinterState::PaperOut: media = 'A'; break;
    case PrinterState::Jam: media = 'B'; break;
    case PrinterState::RibbonOut: media = 'D'; break;
    case PrinterState::HeadOpen: media = '`'; break;
    default: break;
    }
    if (media != '@') message = 'E';
    return std::string{'\x02', message, '@', '@', media, '\x03', '\r', '\n'};
}

// EZPL (Godex) status codes, shared by ~S,CHECK and ~S,STATUS:
//   00 ready, 01 and 02 media empty or media jam, 03 ribbon empty,
//   04 printhead up (open), 05 rewinder full, ... 20 pause, 50 printing.
std::string_view ezplCode(PrinterState state)
{
    switch (state) {
    case PrinterState::PaperOut: return "01";
    case PrinterState::Jam: return "02";
    case PrinterState::RibbonOut: return "03";
    case PrinterState::HeadOpen: return "04";
    case PrinterState::Paused: return "20";
    default: return "00";
    }
}

// ~S,CHECK answers "aa", the code alone; ~S,STATUS answers "aa,bbbbb", the
// code and the labels still to print. Both as a line.
std::string ezplCheck(PrinterState state) { return std::string(ezplCode(state)) + "\r\n"; }

std::string ezplStatus(PrinterState state) { return std::string(ezplCode(state)) + ",00000\r\n"; }

} // namespace

std::string statusAnswer(StatusQuery query, PrinterState state)
{
    if (state == PrinterState::Silent) return {};
    switch (query) {
    case StatusQuery::ZplHostStatus: return zplHostStatus(state);
    case StatusQuery::TsplStatusByte: return tsplStatusByte(state);
    case StatusQuery::TsplStatusBytes: return tsplStatusBytes(state);
    case StatusQuery::EzplStatus: return ezplStatus(state);
    case StatusQuery::EzplCheck: return ezplCheck(state);
    }
    return {};
}

} // namespace kamuro::printer_sim
