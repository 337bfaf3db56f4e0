// Errors that end a handler: a database refusal with its text, or a silent abort.
#pragma once

#include <QString>
#include <stdexcept>

// An error whose text the error box shows as it stands.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Raised by the data layer when a statement or a connection fails.
class DbError : public AppError {
public:
    using AppError::AppError;
};

// Ends a handler without any box (a refused save, for instance).
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Abort"; }
};
