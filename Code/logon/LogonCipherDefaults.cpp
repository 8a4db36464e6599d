/*
 * Holds the two built-in key texts and resolves the text in force: the installed KeyTextSource's
 * answer when there is a source and the answer is not empty, otherwise the built-in text, cut to
 * kKeyTextFixedChars characters.
 */
#include "logon/LogonCipherDefaults.h"
#include "platform/KzServices.h"

#include <mutex>

namespace kz::logon {

namespace {

// Printable, free of quotes and backslashes so that the texts can be stored as settings
// values unchanged.
constexpr char kSignOnText[] =
    "lNRjeEv}kM+h^+dpo==.e&0xivnxd|&@hB_z-[oO5~=Bx]LgMWA|~=R>wwz%Zp*HsUS=@h[A~)RwU^lxa%PU^H:["
    "HZDM:E[lT]<HG<GZ>0w8o72EfLMXuuJ6Z4;.<I=MGU;W3pRSH2u*vFy)d|x|FF,(B9Dyzu29QJ))]%Gy6)e^<!_.]"
    "c1n/ob!,irS@]T(Tti/]]&5OO{!Wgx.3/Yv*C+nErV2lN=bTjlsiqJwH0Sfw{5GiAm0U]9";
constexpr char kReplyText[] =
    "R9]AbgiNA-,U[Mr26JkJ6,5:qU<CnRiA1pAJmJ<i|!SHU|GLBhpFP[Si+bY[9./GC]r7EUa_>=whi}b.hJ<zcKcz"
    "KcET6%Laoq6T9loj-8WsFy7-hW#xyRuo!Xu4)YdV5H@9j:gngvE(ewc<2{}&7Zld52zOKkpNMY[vJL#DaC_Eif{z#"
    "j_VX-5s>|%U5%CoUKgL6PVuaFTtx0Vb^HnTs>lq:k7jYOpW-IRs*roE.d,2@giXN0r6-v%";
// Both built-ins must be exactly kKeyTextFixedChars long, so a text of another length fails the
// build instead of changing the key text.
static_assert(sizeof(kSignOnText) == kKeyTextFixedChars + 1);
static_assert(sizeof(kReplyText) == kKeyTextFixedChars + 1);

std::string Resolve(const char* name, const char* builtIn)
{
    std::string text;
    // With no service installed the built-in text is used directly, as it is for an empty answer.
    if (KeyTextSource* source = kz::Service<KeyTextSource>())
        text = source->Read(name, builtIn);
    if (text.empty())
        text = builtIn;
    if (text.size() > kKeyTextFixedChars)
        text.resize(kKeyTextFixedChars);
    return text;
}

} // namespace

const char* DefaultSignOnKeyText() { return kSignOnText; }
const char* DefaultReplyKeyText() { return kReplyText; }

std::string SignOnKeyText() { return Resolve(kSignOnKeyTextName, kSignOnText); }
std::string ReplyKeyText() { return Resolve(kReplyKeyTextName, kReplyText); }

} // namespace kz::logon
