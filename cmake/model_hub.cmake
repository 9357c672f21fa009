# The model hub's host names, a build setting shared by kstv_net (its trusted hosts) and kstv_models
# (the hub's base address). Included from both; defined once.
set(KSTV_HUB_HOST "huggingface.co" CACHE STRING "The model hub's main host (downloads and pointer files)")
set(KSTV_HUB_ALIAS_HOST "hf.co" CACHE STRING "The model hub's short alias host, also trusted")
