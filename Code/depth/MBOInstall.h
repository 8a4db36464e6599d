#pragma once
// Market by order joins the program: the glue the inquiry window creates for it, its window and
// its thread handler.
void InstallMarketByOrder();
