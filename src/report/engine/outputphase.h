#pragma once

namespace tarmin::report {

// What a band is put out for. The bands that open a page are placed where they stand, never
// moved, split or started on a page of their own (that would open yet another page). While
// the report page's summary is out a page it breaks is not the last one: it gets no second
// summary, no column footer, and a page footer hidden on the last page.
enum class TqnvOutputPhase { Body, PageStart, Summary };

} // namespace tarmin::report
