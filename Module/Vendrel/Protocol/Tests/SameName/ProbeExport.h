#pragma once
// The probe libraries export only their entry points.
#define SAME_NAME_PROBE_API __attribute__((visibility("default")))
