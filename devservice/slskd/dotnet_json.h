#pragma once

#include <chrono>
#include <string>

namespace orvale_slskd_standin {

// A UTC time as slskd's API writes a DateTime read back from its database:
// "2024-05-01T10:00:00.1234567", trailing zeros of the fraction dropped.
std::string dotnet_time(std::chrono::system_clock::time_point t);

// A TimeSpan as .NET writes it: "00:00:01.2500000".
std::string dotnet_timespan(std::chrono::nanoseconds d);

// .NET ticks (100 ns since 0001-01-01) of a UTC time.
long long dotnet_ticks(std::chrono::system_clock::time_point t);

// A random version 4 UUID, hyphenated and lower case.
std::string new_guid();

// ASP.NET's ProblemDetails body for a client error of an API controller.
std::string problem_json(int status);

// True for the 8-4-4-4-12 hexadecimal form that ASP.NET binds to a Guid.
bool is_guid(const std::string& text);

}  // namespace orvale_slskd_standin
