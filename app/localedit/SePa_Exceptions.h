#pragma once
// The selective painter's own failures, beside the Helper exceptions.

#include <exception>

class CSePa_ExceptionMasksNotAvailable : public std::exception
{
public:
    const char *what() const noexcept override { return "System error: Masks are not available."; }
};

class CSePa_ExceptionImagesNotAvailable : public std::exception
{
public:
    const char *what() const noexcept override { return "System error: Images are not available."; }
};
