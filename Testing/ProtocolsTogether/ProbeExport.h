#pragma once
// The probe libraries export only their entry points.
#define PROTOCOL_PROBE_API __attribute__((visibility("default")))
