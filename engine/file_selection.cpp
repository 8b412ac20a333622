#include "engine/file_selection.hpp"

namespace dz {

Text filePart(TextView path, TextView separators) {
    std::size_t separator = path.find_last_of(separators);
    return Text(separator == TextView::npos ? path : path.substr(separator + 1));
}

DestinationName nameDestination(TextView chosenPath, TextView separators) {
    if (chosenPath.empty()) {
        return {Text(), u"test"};
    }
    Text part = filePart(chosenPath, separators);
    std::size_t dot = part.find(u'.');
    DestinationName name{Text(chosenPath), part.substr(0, dot)};
    if (dot == Text::npos) {
        name.outputPath += u".bas";
    }
    return name;
}

} // namespace dz
