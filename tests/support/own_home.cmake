# A home of its own for a run of the game or of another program of the
# project in <folder>: HOME and the XDG folders inside <folder>/home, so
# that the run neither reads nor writes the player's files (the device maps
# saved through CONFIG, the GL driver's shader cache, SDL's folders). The
# settings go into <variable> as VAR=value words for `cmake -E env`, and
# the folders are made.
#   own_home(<folder> <variable>)
function(home_settings home variable)
  set(${variable} HOME=${home} XDG_CONFIG_HOME=${home}/.config XDG_CACHE_HOME=${home}/.cache
      XDG_DATA_HOME=${home}/.local/share PARENT_SCOPE)
endfunction()
function(own_home folder variable)
  file(MAKE_DIRECTORY ${folder}/home/.config ${folder}/home/.cache ${folder}/home/.local/share)
  home_settings(${folder}/home settings)
  set(${variable} ${settings} PARENT_SCOPE)
endfunction()
