/*
 * Keeps a process-wide map from a grey picture's address to a shared colour version, guarded by
 * one mutex. An offer adds its entry when built and erases it when destroyed; PictureColourOf
 * shares ownership, so a found colour outlives its offer.
 */
#include "plat/picture_colour.h"

#include <map>
#include <mutex>

namespace plat {

namespace {

std::mutex g_mutex;
std::map<const void*, std::shared_ptr<const PictureColour>> g_offers;

}  // namespace

PictureColourOffer::PictureColourOffer(const void* grey, PictureColour colour) : grey_(grey) {
    auto shared = std::make_shared<const PictureColour>(std::move(colour));
    std::lock_guard lock(g_mutex);
    g_offers[grey_] = std::move(shared);
}

PictureColourOffer::~PictureColourOffer() {
    std::lock_guard lock(g_mutex);
    g_offers.erase(grey_);
}

std::shared_ptr<const PictureColour> PictureColourOf(const void* grey) {
    std::lock_guard lock(g_mutex);
    const auto found = g_offers.find(grey);
    return found == g_offers.end() ? nullptr : found->second;
}

}  // namespace plat
