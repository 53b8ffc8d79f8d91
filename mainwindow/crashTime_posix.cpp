// Off Windows there are no user formats: ISO date and 24-hour time.
#include <ctime>

#include "mainwindow/crashLog.h"

CrashTime CurrentCrashTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  return {date, time, local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0};
}
