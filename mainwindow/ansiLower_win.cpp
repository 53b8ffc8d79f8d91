/*
 * Lower-cases in place with the system's ANSI rules, through CharLowerBuffA.
 */
#include <windows.h>

#include "mainwindow/ansiText.h"

std::string LowerAnsi(std::string text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}
