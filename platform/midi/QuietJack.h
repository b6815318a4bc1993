// libjack prints "Cannot connect to server socket" and the like through two process-wide
// callbacks; while one of these lives they print nothing, and the previous ones come back after.
#pragma once

#include <jack/jack.h>

namespace cv9::platform {

class QuietJack {
public:
  QuietJack() : mError(jack_error_callback), mInfo(jack_info_callback)
  {
    jack_set_error_function(&Silent);
    jack_set_info_function(&Silent);
  }
  ~QuietJack()
  {
    jack_set_error_function(mError);
    jack_set_info_function(mInfo);
  }
  QuietJack(const QuietJack&) = delete;
  QuietJack& operator=(const QuietJack&) = delete;

private:
  static void Silent(const char*) {}

  void (*mError)(const char*);
  void (*mInfo)(const char*);
};

} // namespace cv9::platform
