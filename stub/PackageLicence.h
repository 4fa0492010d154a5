#pragma once
// The licence the package's writer stored among the executable's resources.

#include <string>

// The licence's text with Windows line ends; empty when the package has
// none. It is a resource of type RCDATA named LICENCE holding UTF-8.
std::wstring packageLicence();
