#pragma once
// Drawing the objects of a template page as they stand (no preparation): developer tools and
// tests look at views this way.
#include "report/model/component.h"

#include <QImage>
#include <vector>

namespace tarmin::report {

// The pages of a template: the root's children that are pages, or the root itself when it is
// a page without page children.
std::vector<TqnvComponent *> TemplatePages(TqnvComponent *Root);

// A white image of the page's size (or, for a page without one, of the extent of its
// objects) at Scale device pixels per unit, with every visible object drawn in tree order.
QImage DrawPageObjects(TqnvComponent *Page, double Scale);

} // namespace tarmin::report
