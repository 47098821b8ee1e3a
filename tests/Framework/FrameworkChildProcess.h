#pragma once

#include <functional>
#include <string>

// Runs `body` in a forked child and returns what it returned (or "exception: " and the
// exception's what()). With `asNormalUser`, a child of root first switches to the account
// "nobody", so that rights checks and administrator decisions apply as for any user.
std::string RunInChild(const std::function<std::string()>& body, bool asNormalUser);
