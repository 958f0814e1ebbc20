import sys

from levelgen.main import main

sys.exit(main(sys.argv[1:]))
