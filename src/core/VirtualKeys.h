#pragma once
// Windows virtual-key codes: the Key of the paint box's key events and of the in-game controls'
// key actions. Letters and digits are their upper-case ASCII codes ('A' = 65, '0' = 48); the
// numeric keypad has codes of its own, which happen to equal ASCII 'a' to 'o'.
#include <cstdint>

namespace tessellon {

using TVirtualKey = std::uint16_t;

constexpr TVirtualKey vkBack = 8;
constexpr TVirtualKey vkTab = 9;
constexpr TVirtualKey vkReturn = 13;
constexpr TVirtualKey vkShift = 16;
constexpr TVirtualKey vkControl = 17;
constexpr TVirtualKey vkMenu = 18;  // Alt
constexpr TVirtualKey vkPause = 19;
constexpr TVirtualKey vkCapital = 20;
constexpr TVirtualKey vkEscape = 27;
constexpr TVirtualKey vkSpace = 32;
constexpr TVirtualKey vkPrior = 33;  // Page Up
constexpr TVirtualKey vkNext = 34;   // Page Down
constexpr TVirtualKey vkEnd = 35;
constexpr TVirtualKey vkHome = 36;
constexpr TVirtualKey vkLeft = 37;
constexpr TVirtualKey vkUp = 38;
constexpr TVirtualKey vkRight = 39;
constexpr TVirtualKey vkDown = 40;
constexpr TVirtualKey vkSnapshot = 44;  // Print
constexpr TVirtualKey vkInsert = 45;
constexpr TVirtualKey vkDelete = 46;
constexpr TVirtualKey vk0 = '0';
constexpr TVirtualKey vkA = 'A';
constexpr TVirtualKey vkD = 'D';
constexpr TVirtualKey vkLWin = 91;
constexpr TVirtualKey vkApps = 93;  // the context-menu key
constexpr TVirtualKey vkNumpad0 = 96;
constexpr TVirtualKey vkNumpad1 = vkNumpad0 + 1;
constexpr TVirtualKey vkNumpad4 = vkNumpad0 + 4;
constexpr TVirtualKey vkMultiply = 106;
constexpr TVirtualKey vkAdd = 107;
constexpr TVirtualKey vkSubtract = 109;
constexpr TVirtualKey vkDecimal = 110;
constexpr TVirtualKey vkDivide = 111;
constexpr TVirtualKey vkF1 = 112;
constexpr TVirtualKey vkNumLock = 144;
constexpr TVirtualKey vkScroll = 145;
// The punctuation keys, named by what they carry on a US keyboard.
constexpr TVirtualKey vkOemSemicolon = 186;
constexpr TVirtualKey vkOemPlus = 187;
constexpr TVirtualKey vkOemComma = 188;
constexpr TVirtualKey vkOemMinus = 189;
constexpr TVirtualKey vkOemPeriod = 190;
constexpr TVirtualKey vkOemSlash = 191;
constexpr TVirtualKey vkOemBackquote = 192;
constexpr TVirtualKey vkOemOpenBracket = 219;
constexpr TVirtualKey vkOemBackslash = 220;
constexpr TVirtualKey vkOemCloseBracket = 221;
constexpr TVirtualKey vkOemQuote = 222;

}  // namespace tessellon
