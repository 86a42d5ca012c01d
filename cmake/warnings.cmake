# Warnings are errors for our own code on every compiler we build with
# (included after third-party test code has been added).
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Werror)
