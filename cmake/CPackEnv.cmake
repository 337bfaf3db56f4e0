# While CPack stages the package, the install step must not make a database.
set(ENV{TRIVESTA_PACKAGING} 1)
