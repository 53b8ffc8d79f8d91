// The user's short date and long time formats.
#include <windows.h>

#include "mainwindow/crashLog.h"

// Formats the local time with the user's locale.
CrashTime CurrentCrashTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Starting both buffers empty means a failed format call yields an empty field rather than
  // garbage.
  char date[128] = "", time[128] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, sizeof time);
  // The milliseconds must also be zero, so only the very first millisecond of a day counts as
  // midnight.
  return {date, time, now.wHour == 0 && now.wMinute == 0 && now.wSecond == 0 && now.wMilliseconds == 0};
}
