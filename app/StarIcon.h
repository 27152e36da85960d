// The program's picture: a five-pointed star, drawn crisply at any icon size.
#pragma once

#include <QIcon>

QIcon starIcon();
