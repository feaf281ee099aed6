# Sets DRUSK_MAINTAINER, the package's Maintainer field: DRUSK_PACKAGE_MAINTAINER when given, else
# Debian's DEBFULLNAME and DEBEMAIL (or DEBEMAIL alone as "Name <address>"), else a placeholder
# whose domain is reserved and reaches no one.
set(DRUSK_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer field of the Debian package, \"Name <address>\"; empty: DEBFULLNAME and DEBEMAIL")

if(NOT DRUSK_PACKAGE_MAINTAINER STREQUAL "")
  set(DRUSK_MAINTAINER "${DRUSK_PACKAGE_MAINTAINER}")
elseif("$ENV{DEBEMAIL}" MATCHES "<")
  set(DRUSK_MAINTAINER "$ENV{DEBEMAIL}")
elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(DRUSK_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(DRUSK_MAINTAINER "drusk-control developers <maintainer-not-set@example.invalid>")
  # A DEBEMAIL without a name is a setting that would otherwise be ignored without a word.
  set(level STATUS)
  if(NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(level WARNING)
  endif()
  message(${level} "The package's maintainer is a placeholder: set DRUSK_PACKAGE_MAINTAINER, "
                   "or DEBFULLNAME and DEBEMAIL")
endif()

# dpkg and lintian take one name and one address; catch a slip here rather than in the archive.
if(NOT DRUSK_MAINTAINER MATCHES "^[^<>@]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "The package's maintainer \"${DRUSK_MAINTAINER}\" is not \"Name <address>\"")
endif()
