/*
 * Both job lists come back empty, whatever string the caller passes.
 */
#include "jobs.hpp"
namespace assetgen {
std::vector<Job> art_jobs(const std::string&) { return {}; }
std::vector<Job> font_jobs(const std::string&) { return {}; }
}
